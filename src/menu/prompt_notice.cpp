#include "menu/prompt_notice.h"

#include <algorithm>
#include <string>

namespace corridor {

void showPromptNotice(Console& con, const MenuSession& s, std::string_view message) {
  con.beep();
  const std::string text = s.title + std::string(message);
  con.writeAt(24, 2, text);
  const double start = con.secondsSinceMidnight();
  while (con.pollKey().empty() && con.secondsSince(start) <= 60) con.waitForTick();
  // The title and its colon stay; the rest of the message goes.
  const int blanks = std::max<int>(35, static_cast<int>(text.size() - s.title.size()) - 1);
  con.writeAt(24, 2, s.title + ":" + std::string(std::min(blanks, 78 - static_cast<int>(s.title.size())), ' '));
}

}  // namespace corridor
