// Running a batch: one line after the other, echoing each behind the prompt while echo is on, as
// COMMAND.COM did. A line that fails never stops the batch; only "cordo" and "logout" end it early.
#include "cordo/batch_interpreter.h"

#include <filesystem>
#include <system_error>

#include "common/ascii.h"
#include "cordo/batch_line.h"
#include "cordo/dos_commands.h"

namespace cordo {

namespace {

bool isDirectory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

std::string prompt(const BatchState& state) { return dosName(state.current()) + ">"; }

void changeDirectory(BatchState& state, const std::string& path, BatchHost& host) {
  // A host path names a folder of the machine: cd goes there, on the drive that holds it.
  if (!path.empty() && path[0] == '/') {
    auto target = locateOnDrive(state.drives, std::filesystem::path(path).lexically_normal().string());
    if (!target || !isDirectory(hostPath(state.drives, *target))) {
      host.write(std::string(kInvalidDirectory) + "\n");
      return;
    }
    state.currentDrive = target->drive;
    state.directories[target->drive - 'A'] = target->names;
    return;
  }
  char drive = state.currentDrive;
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':' && driveLetter(rest[0])) {
    drive = *driveLetter(rest[0]);
    rest.remove_prefix(2);
  }
  if (!state.drives.mapped(drive)) {
    host.write(std::string(kInvalidDrive) + "\n");
    return;
  }
  DosDirectory from{drive, state.directories[drive - 'A']};
  if (rest.empty()) {
    // "cd" and "cd D:" show the directory instead of changing it.
    host.write(dosName(from) + "\n");
    return;
  }
  auto target = resolveDirectory(state.drives, from, rest);
  if (!target) {
    host.write(std::string(kInvalidDirectory) + "\n");
    return;
  }
  state.directories[drive - 'A'] = target->names;
}

void switchDrive(BatchState& state, char drive, BatchHost& host) {
  if (!state.drives.mapped(drive) || !isDirectory(state.drives.root(drive))) {
    host.write(std::string(kInvalidDrive) + "\n");
    return;
  }
  // A directory removed since the drive was last current leaves the drive at its root.
  auto& names = state.directories[drive - 'A'];
  if (!isDirectory(hostPath(state.drives, {drive, names}))) names.clear();
  state.currentDrive = drive;
}

// The text of a built-in that only prints, so that it can also feed a pipe.
std::optional<std::string> printedText(const BatchLine& line, const BatchState& state, BatchHost& host) {
  switch (line.verb) {
    case BatchVerb::EchoText: return line.argument + "\n";
    case BatchVerb::EchoStatus: return std::string(state.echoOn ? "ECHO is on\n" : "ECHO is off\n");
    case BatchVerb::Mem: {
      const std::string switches = corridor::toLowerAscii(line.argument);
      return host.memoryReport(switches.find("/c") != std::string::npos);
    }
    default: return std::nullopt;
  }
}

void runMore(const BatchLine& line, const BatchState& state, BatchHost& host) {
  std::string directory = hostPath(state.drives, state.current());
  if (!line.pipedFrom.empty()) {
    BatchLine producer = parseBatchLine(line.pipedFrom);
    if (auto text = printedText(producer, state, host)) {
      pageOutput(host, [&](const ChunkSink& sink) { sink(*text); });
      return;
    }
    pageOutput(host, [&](const ChunkSink& sink) { host.runShellInto(line.pipedFrom, directory, sink); });
  } else if (!line.argument.empty()) {
    // "more < FILE" and "more FILE": the shell opens the file, named as the user wrote it.
    pageOutput(host, [&](const ChunkSink& sink) { host.runShellInto("cat " + line.argument, directory, sink); });
  } else {
    pageOutput(host, [&](const ChunkSink& sink) { host.readStandardInput(sink); });
  }
}

bool showsEcho(const BatchLine& line) { return !line.shown.empty() && line.shown.front() != ':'; }

}  // namespace

DosDirectory BatchState::current() const { return {currentDrive, directories[currentDrive - 'A']}; }

BatchState startBatchState(const DriveMap& drives, const std::string& hostDir) {
  BatchState state;
  state.drives = drives;
  if (auto found = locateOnDrive(drives, hostDir)) {
    state.currentDrive = found->drive;
    state.directories[found->drive - 'A'] = found->names;
  }
  return state;
}

BatchEnd runBatch(BatchState& state, std::string_view batchText, BatchHost& host) {
  for (const std::string& text : splitBatchLines(batchText)) {
    BatchLine line = parseBatchLine(text);
    if (state.echoOn && !line.hideEcho && showsEcho(line)) host.write(prompt(state) + line.shown + "\n");
    std::string directory = hostPath(state.drives, state.current());
    switch (line.verb) {
      case BatchVerb::Nothing: break;
      case BatchVerb::EchoOff: state.echoOn = false; break;
      case BatchVerb::EchoOn: state.echoOn = true; break;
      case BatchVerb::Cls: host.write(kClearScreen); break;
      case BatchVerb::ChangeDir: changeDirectory(state, line.argument, host); break;
      case BatchVerb::SwitchDrive: switchDrive(state, line.argument[0], host); break;
      case BatchVerb::Pause:
        host.write(kPausePrompt);
        host.waitKey();
        host.write("\n");
        break;
      case BatchVerb::More: runMore(line, state, host); break;
      case BatchVerb::Logout: host.runLogout(); return BatchEnd::LoggedOut;
      case BatchVerb::Cordo: return BatchEnd::Restart;
      case BatchVerb::Shell: host.runShell(line.argument, directory); break;
      case BatchVerb::EchoText:
      case BatchVerb::EchoStatus:
      case BatchVerb::Mem: {
        std::string printed = printedText(line, state, host).value_or("");
        if (!line.pipedInto.empty()) host.runShellFrom(line.pipedInto, directory, printed);
        else host.write(printed);
        break;
      }
    }
  }
  return BatchEnd::Finished;
}

}  // namespace cordo
