/*
 * Drives message sinks through their reporting calls and checks what they leave behind: the flags,
 * the kept messages with their optional text and location, and the lines that explain a problem.
 * Messages are also sent from one sink to another, either replayed afterwards with ForwardMessages
 * or handed on at once by a CPassOnSink. The remaining tests cover the text helpers beside the
 * sinks: source locations, formatting, hex conversion and CPlainString.
 */
#include "Shared/MessageSink.h"

#include <gtest/gtest.h>

#include "Shared/PassOnSink.h"
#include "Shared/ProgressSink.h"

namespace {

TEST(MessageSink, FlagsAndKeptMessages) {
  CMessageSink sink;
  sink.Info("note", "1:a.cpp");
  EXPECT_FALSE(sink.m_error || sink.m_warning || sink.m_canceled);
  sink.Warning("careful", nullptr);
  EXPECT_TRUE(sink.m_warning);
  EXPECT_FALSE(sink.m_error);
  sink.Error("broken", "7:b.cpp");
  sink.Canceled();
  // ASSERT, because the lines below index into the list. A cancel is kept as a message too, which
  // makes four.
  ASSERT_EQ(sink.GetMessages().GetCount(), 4u);
  // A null location is kept as no value, not as an empty text.
  EXPECT_FALSE(sink.GetMessages()[1]->location.has_value());
  EXPECT_EQ(*sink.GetMessages()[2]->location, "7:b.cpp");
  EXPECT_EQ(sink.GetMessages()[3]->type, LOG_CANCELED);
  EXPECT_FALSE(sink.GetMessages()[3]->text.has_value());
  sink.Reset();
  EXPECT_EQ(sink.GetMessages().GetCount(), 0u);
  EXPECT_FALSE(sink.m_error || sink.m_warning || sink.m_canceled);
}

TEST(MessageSink, ForwardedMessagesKeepTheirOrderKindsAndLocations) {
  CMessageSink kept, to;
  kept.Info("Read DVD from: /disc", nullptr);
  kept.Warning("odd table", "12:Vmg.cpp");
  kept.Error("Can't open VIDEO_TS.IFO.", "40:Vmg.cpp");
  kept.Canceled();
  ForwardMessages(kept, to);
  ASSERT_EQ(to.GetMessages().GetCount(), 4u);
  // Same order as the four calls on kept above, so types[i] is the kind of message i.
  const std::uint32_t types[] = {LOG_INFO, LOG_WARNING, LOG_ERROR, LOG_CANCELED};
  for (std::uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const CLogMessage& a = *kept.GetMessages()[i];
    const CLogMessage& b = *to.GetMessages()[i];
    EXPECT_EQ(b.type, types[i]);
    EXPECT_EQ(b.location, a.location);  // none stays none
    EXPECT_EQ(b.text, a.text);
  }
  // Forwarding raises the target's flags as well as filling its list.
  EXPECT_TRUE(to.m_error && to.m_warning && to.m_canceled);
}

// An operation's sink in front of the log: the log's earlier error is not the operation's, and each of
// the operation's messages reaches the log at once.
TEST(MessageSink, APassOnSinkJudgesOnlyItsOwnMessages) {
  CMessageSink log;
  log.Error("videoDecoder.Init failed", nullptr);
  CPassOnSink own(&log);
  own.Info("Writing VTS 1", nullptr);
  own.Warning("odd table", "12:Vmg.cpp");
  EXPECT_FALSE(own.m_error || own.m_canceled);
  EXPECT_TRUE(own.m_warning);
  EXPECT_EQ(own.GetProblemLines(), "odd table");  // no error yet: the warnings explain
  // The log's own error plus the two passed on, so index 2 is the warning.
  ASSERT_EQ(log.GetMessages().GetCount(), 3u);
  EXPECT_EQ(*log.GetMessages()[2]->location, "12:Vmg.cpp");
  own.Error("Can't write VTS 1.", nullptr);
  own.Canceled();
  own.Error("Can't write VMG.", nullptr);
  EXPECT_TRUE(own.m_error && own.m_canceled);
  // Errors explain a failure better than the warnings before them.
  EXPECT_EQ(own.GetProblemLines(), "Can't write VTS 1.\nCan't write VMG.");
  EXPECT_EQ(own.GetFirstError(), "Can't write VTS 1.");
  // Three from before, then error, cancel, error. The log keeps them while the sink in front keeps
  // only flags and problem lines.
  EXPECT_EQ(log.GetMessages().GetCount(), 6u);
  EXPECT_EQ(own.GetMessages().GetCount(), 0u);  // nothing kept
  // Resetting the operation's sink must leave the log behind it alone, so log.m_error still stands
  // below.
  own.Reset();
  EXPECT_FALSE(own.m_error || own.m_warning || own.m_canceled);
  EXPECT_EQ(own.GetProblemLines(), "");
  EXPECT_TRUE(log.m_error);
}

TEST(MessageSink, SourceLocations) {
  EXPECT_EQ(MakeSourceLocation("/a/b/VobData.cpp", 12), "12:VobData.cpp");
  // Backslashes end a directory just as slashes do, whatever the platform the test runs on.
  EXPECT_EQ(MakeSourceLocation("c:\\src\\Pgc.cpp", 3), "3:Pgc.cpp");
  EXPECT_EQ(MakeSourceLocation("plain.cpp", 1), "1:plain.cpp");
}

// A message given without a location carries the calling line's, as a text of its own that outlives
// the call.
TEST(MessageSink, LocationDefaultsToTheCallingLine) {
  CMessageSink sink;
  // __LINE__ + 1 means the line directly below, so each of these three constants must stay
  // immediately above its logging call. Anything put between them, even a comment, makes the
  // expected number wrong.
  const int first = __LINE__ + 1;
  sink.Error("broken");
  const int second = __LINE__ + 1;
  sink.Warning(std::string("careful"), std::source_location::current());
  const int third = __LINE__ + 1;
  sink.Info(FormatText("note %d", 3));
  const std::string file = ":MessageSinkTest.cpp";
  ASSERT_EQ(sink.GetMessages().GetCount(), 3u);
  EXPECT_EQ(*sink.GetMessages()[0]->location, std::to_string(first) + file);
  EXPECT_EQ(*sink.GetMessages()[1]->location, std::to_string(second) + file);
  EXPECT_EQ(*sink.GetMessages()[2]->location, std::to_string(third) + file);
  EXPECT_EQ(*sink.GetMessages()[2]->text, "note 3");
  EXPECT_TRUE(sink.m_error && sink.m_warning);
}

TEST(MessageSink, FormattingHasNoFixedLimit) {
  std::string longPath(5000, 'p');
  std::string text = FormatText("Can't open file %s (%d)", longPath.c_str(), 42);
  // The format leaves 21 characters once %s is taken out, so 5021 are expected. The check of the
  // tail shows that the end was not cut off.
  EXPECT_EQ(text.size(), std::string("Can't open file  (42)").size() + 5000);
  EXPECT_EQ(text.substr(text.size() - 5), " (42)");
  CProgressSink progress;
  FormatProgressText(&progress, "Reading VTS %02d", 3);
  EXPECT_EQ(progress.GetText(), "Reading VTS 03");
  // A null progress sink is allowed; the call just has to return.
  FormatProgressText(nullptr, "ignored");
}

TEST(MessageSink, HexTextAndPlainString) {
  const std::uint8_t bytes[] = {0x00, 0xAB, 0x0F};
  // Two digits for each of the three bytes, plus the terminator.
  char hex[7];
  EXPECT_STREQ(BytesToHex(bytes, hex, 3, true), "00AB0F");
  std::uint8_t back[3];
  // The count is in hex digits, not bytes: 6 digits fill the 3 bytes of back.
  EXPECT_TRUE(HexToBytes("00AB0F", back, 6));
  EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
  // Lower-case digits are refused.
  EXPECT_FALSE(HexToBytes("00ab0f", back, 6));

  CPlainString s;
  // A null source gives an empty text even when a length is passed with it.
  s.Assign(nullptr, 5);
  EXPECT_STREQ(s.GetText(), "");
  s = "ab";
  s.Append("");
  s.Append(nullptr);
  EXPECT_STREQ(s.GetText(), "ab");
  s.Append("cd");
  EXPECT_EQ(s.GetLength(), 4u);
  s.Assign("xyz", 2);
  EXPECT_STREQ(s.GetText(), "xy");
  EXPECT_FALSE(std::string(GetErrorText(2).GetText()).empty());
}

}  // namespace
