// The store's wire format and its names: what both ends must agree on byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "common/store_protocol.h"

using namespace corridor::store;

namespace {

// Builds expected length prefixes with appendLength itself, so the literals below need to spell
// out only codes and field bytes. Each prefix takes four bytes, which is the 4 in the sums that
// follow.
std::string le(std::uint32_t n) {
  std::string s;
  appendLength(s, n);
  return s;
}

TEST(StoreProtocol, FramesAreLengthCodeAndLengthPrefixedFields) {
  auto frame = encodeFrame(request(Op::Rename, {"A.MNU", ""}));
  ASSERT_TRUE(frame);
  // The leading length counts the body but not itself: 1 for the code, 4 + 5 for "A.MNU" and 4 for
  // the empty field make 14. An empty field still sends its zero length, so the field count
  // survives.
  EXPECT_EQ(*frame, le(1 + 4 + 5 + 4) + std::string(1, '\x07') + le(5) + "A.MNU" + le(0));
  // An error travels as code 1 with its kind in a one-byte field, hence 1 + 4 + 1 = 6.
  EXPECT_EQ(*encodeFrame(errorReply(ErrorKind::BadName)), le(6) + std::string("\x01", 1) + le(1) + "\x05");
}

TEST(StoreProtocol, MessagesRoundTripThroughAStream) {
  // The explicit size 6 keeps the bytes after the NUL, which a plain literal would drop. In the
  // last reply the code and one field length use up the 5 bytes subtracted, so its body is exactly
  // kMaxFrameBytes.
  const Message sent[] = {
      request(Op::Hello),
      request(Op::Write, {"JSMITH.F", std::string("a\0b\r\n\xff", 6)}),
      okReply({"JSMITH", "17"}),
      errorReply(ErrorKind::NotFound),
      okReply({std::string(kMaxFrameBytes - 1 - 4, 'x')}),  // the largest frame there is
  };
  std::string stream;
  for (const Message& m : sent) stream += *encodeFrame(m);
  // Fed a byte at a time at first, then the rest at once: frames come whole whatever the reads cut.
  std::string buffer;
  std::size_t at = 0, got = 0;
  Message m;
  // A completed frame loops back without feeding more, so frames already in the buffer are drained
  // first. The first pass calls takeFrame on an empty buffer, which has to count as NeedMore.
  while (got < std::size(sent)) {
    FrameStatus st = takeFrame(buffer, m);
    ASSERT_NE(st, FrameStatus::Malformed);
    if (st == FrameStatus::Complete) {
      EXPECT_EQ(m, sent[got]) << "message " << got;
      ++got;
      continue;
    }
    // Wanting more after the whole stream was fed would otherwise loop forever.
    ASSERT_LT(at, stream.size());
    // The four small frames take 5 + 27 + 21 + 10 = 63 bytes, so 64 single steps cut each of them
    // at every place and end one byte into the largest frame's length.
    std::size_t step = at < 64 ? 1 : stream.size() - at;
    buffer.append(stream, at, step);
    at += step;
  }
  // takeFrame removes what it consumed, so leftovers here would mean a frame boundary was
  // misjudged.
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(errorKindOf(sent[3]), ErrorKind::NotFound);
  EXPECT_EQ(errorKindOf(sent[2]), std::nullopt);
}

TEST(StoreProtocol, MessagesPastTheFrameLimitAreNotEncoded) {
  EXPECT_FALSE(encodeFrame(okReply({std::string(kMaxFrameBytes - 1 - 4 + 1, 'x')})));
  // Either field would fit alone; the limit holds for the whole body, code and field lengths
  // included.
  EXPECT_FALSE(encodeFrame(okReply({std::string(kMaxFrameBytes / 2, 'x'), std::string(kMaxFrameBytes / 2, 'y')})));
}

TEST(StoreProtocol, MalformedFramesAreRefused) {
  const std::string code(1, '\x02');
  // A bad length is refused as soon as it can be read, without waiting for a body, while a merely
  // short buffer asks for more. In the wrapping case 5 + 0xfffffffc is 1 in 32 bits, so a bounds
  // check by 32-bit addition would let it through. The same code is Complete with no field and
  // with one: framing does not check the field count, which is requestFieldCount's part.
  const struct {
    const char* what;
    std::string bytes;
    FrameStatus expected;
  } cases[] = {
      {"empty body", le(0), FrameStatus::Malformed},
      {"one byte past the limit", le(kMaxFrameBytes + 1) + code, FrameStatus::Malformed},
      {"huge length", le(0xffffffffu), FrameStatus::Malformed},
      {"field length past the body", le(1 + 4 + 2) + code + le(3) + "ab", FrameStatus::Malformed},
      {"field length cut short", le(1 + 2) + code + std::string(2, '\0'), FrameStatus::Malformed},
      {"field length wraps around", le(1 + 4) + code + le(0xfffffffcu), FrameStatus::Malformed},
      {"length alone, body to come", le(5), FrameStatus::NeedMore},
      {"half a length", std::string(2, '\x05'), FrameStatus::NeedMore},
      {"body cut short", le(1 + 4 + 3) + code + le(3) + "a", FrameStatus::NeedMore},
      {"code alone", le(1) + code, FrameStatus::Complete},
      {"empty field", le(5) + code + le(0), FrameStatus::Complete},
  };
  for (const auto& c : cases) {
    std::string buffer = c.bytes;
    Message m;
    EXPECT_EQ(takeFrame(buffer, m), c.expected) << c.what;
    if (c.expected != FrameStatus::Complete) {
      // After NeedMore the caller appends the next read to these same bytes, so taking any of them
      // early would lose the frame's start.
      EXPECT_EQ(buffer, c.bytes) << c.what << ": buffer kept";
    }
  }
}

TEST(StoreProtocol, RequestsCarryAFixedNumberOfFields) {
  const struct {
    Op op;
    int fields;
  } cases[] = {{Op::Hello, 0},    {Op::Read, 1},      {Op::Write, 2},     {Op::Exists, 1},
               {Op::List, 1},     {Op::Delete, 1},    {Op::Rename, 2},    {Op::ListLock, 0},
               {Op::ListWrite, 1}, {Op::ListUnlock, 0}, {Op::CopyUser, 1}, {Op::MayActAs, 1},
               {Op::Defaults, 0}, {Op::SetDefaults, 1}, {Op::Check, 1}, {Op::Admin, 0},
               {Op::FindLine, 2}};
  for (const auto& c : cases) EXPECT_EQ(requestFieldCount(static_cast<std::uint8_t>(c.op)), c.fields);
  // An unknown code gives -1 because 0 is a real count, as for Hello. The loop variable is an int
  // so that a failure prints a number, not a character.
  for (int code : {0, 18, 200, 255}) EXPECT_EQ(requestFieldCount(static_cast<std::uint8_t>(code)), -1) << code;
}

TEST(StoreNames, OnlyPlainDosNamesPass) {
  // Names such as "12345678.123" fill both parts, eight characters and three; one more in either
  // part is refused below.
  for (const char* good : {"A", "JSMITH.MNU", "USERLIST.MNU", "userlist.mnu", "12345678.123", "X.F",
                           "_-$~!#%&", "'(){}@^`.$~!", "JSMITH"})
    EXPECT_TRUE(isPlainDosName(good)) << good;
  // These are std::string so that "A\0B" arrives with all three bytes; as a C string it would end
  // at the NUL and pass as "A".
  for (const std::string& bad : std::initializer_list<std::string>{"", ".", "..", ".A", "A.", "123456789", "A.1234", "A.B.C", "A/B", "..\\A", "A\\B",
                          "A B", "A\tB", "A*", "A?.MNU", "-\x01", "\xe9t\xe9", std::string("A\0B", 3), "/"})
    EXPECT_FALSE(isPlainDosName(bad)) << bad;
  EXPECT_TRUE(isPlainBaseName("JSMITH"));
  EXPECT_FALSE(isPlainBaseName("JSMITH.MNU"));
  EXPECT_TRUE(isPlainDosPattern("*.*"));
  EXPECT_TRUE(isPlainDosPattern("JSMITH.?"));
  EXPECT_FALSE(isPlainDosPattern("../*"));
  // A wildcard does not excuse an empty base, which keeps patterns away from names that begin with
  // a dot.
  EXPECT_FALSE(isPlainDosPattern(".*"));
}

TEST(StoreNames, PatternsFollowTheDosRules) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*", "ANY.TXT", true},          {"*", "NOEXT", true},          {"*.*", "NOEXT", true},
      {"JSMITH.*", "jsmith.mnu", true}, {"JSMITH.*", "JSMITH", true},  {"JSMITH.*", "JSMITHX.F", false},
      {"JSMITH.?", "JSMITH.F", true},  {"JSMITH.?", "JSMITH.FD", false}, {"JSMITH.??", "JSMITH.F", true},
      {"JSMITH.??", "JSMITH", true},   {"JS?ITH.F", "JSMITH.F", true}, {"JSMITH?", "JSMITH", true},
      {"JSMITH?", "JSMITH1", true},    {"JSMITH?", "JSMITH12", false}, {"J*", "JSMITH", true},
      {"J*", "JSMITH.MNU", false},     {"*.MNU", "USERLIST.MNU", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(matchesStorePattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

TEST(StoreLongMessages, GoInManyFramesAndComeBackWhole) {
  // More than three full frames, with a remainder, so the last part is a short one.
  const std::string big(kMaxFrameBytes * 3 + 17, 'b');
  const Message sent[] = {okReply({big}), request(Op::ListWrite, {big}), request(Op::Write, {"A.MNU", big}),
                          okReply({"small"})};
  std::string stream;
  for (const Message& m : sent) {
    auto frames = encodeMessage(m);
    ASSERT_TRUE(frames);
    stream += *frames;
  }
  // Fed a byte range at a time, as a socket hands them over.
  MessageAssembly assembly;
  // Both outlive a single read: the buffer holds a frame cut short, the assembly the parts of a
  // message whose remaining frames have yet to come.
  std::string buffer;
  std::vector<Message> got;
  for (std::size_t at = 0; at < stream.size(); at += 300'007) {
    buffer += stream.substr(at, 300'007);
    Message m;
    FrameStatus st;
    while ((st = takeMessage(buffer, assembly, m)) == FrameStatus::Complete) got.push_back(m);
    ASSERT_EQ(st, FrameStatus::NeedMore);
  }
  ASSERT_EQ(got.size(), 4u);
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both huge messages on a failure.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(got[i] == sent[i]) << i;
}

TEST(StoreLongMessages, FramesOutOfTurnAreMalformed) {
  const std::string more = *encodeFrame(Message{kMoreCode, {"x"}});
  // Opens a long message: the long bit marks the code, "ab" is the first part of the last field
  // and "3" that field's full length. One byte is still due, so "x" would complete it and "xy"
  // overruns it.
  const std::string first = *encodeFrame(Message{static_cast<std::uint8_t>(2 | kLongBit), {"ab", "3"}});
  const struct {
    std::string what;
    std::string bytes;
  } cases[] = {
      {"a part where none is due", more},
      {"a part past the length", first + *encodeFrame(Message{kMoreCode, {"xy"}})},
      {"another message before the parts", first + *encodeFrame(okReply())},
      {"a length that is no number", *encodeFrame(Message{static_cast<std::uint8_t>(2 | kLongBit), {"ab", "3x"}})},
      {"a length shorter than the first part", *encodeFrame(Message{static_cast<std::uint8_t>(2 | kLongBit), {"ab", "1"}})},
      {"a length over the message limit",
       *encodeFrame(Message{static_cast<std::uint8_t>(2 | kLongBit), {"ab", std::to_string(kMaxMessageBytes + 1)}})},
  };
  for (const auto& c : cases) {
    // A fresh assembly for each case, or a long message left open by one would change how the next
    // is judged.
    MessageAssembly assembly;
    std::string buffer = c.bytes;
    Message m;
    // One call must get through both frames of a case: the opening frame alone completes nothing,
    // so takeMessage goes on to the frame behind it.
    EXPECT_EQ(takeMessage(buffer, assembly, m), FrameStatus::Malformed) << c.what;
  }
}

}  // namespace
