// The event text generator's refusals: each broken rule fails with the source's file and line
// named; a good source gives rows of Shift-JIS bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/scratch_dir.h"

namespace event_text_generator_test {
namespace {

using qvtest::Utf8;

// The raw value std::system returns, the generator's captured stderr, and the generated file's
// text. The text is filled only when the run exits with status zero.
struct GeneratorRun {
    int status;
    std::string messages;
    std::string output;
};

// Runs the generator as `mode NAME in.txt out.cpp limits` over `source`.
GeneratorRun RunGenerator(const std::string& source, const std::string& mode,
                          const std::string& limits) {
    // Each run gets its own scratch directory, so the in.txt, out.cpp and err.txt of one case
    // never leak into the next.
    qvtest::ScratchDir dir;
    qvtest::WriteFileBytes(dir.File("in.txt"), source);
    // `mode` and `limits` each begin with a space, so the pieces join as "generator mode in.txt
    // out.cpp limits". Stderr goes to err.txt so a refusal's wording can be searched for
    // afterwards.
    const std::string command = std::string(QV_EVENTTEXT) + mode + " " + dir.File("in.txt") + " " +
                                dir.File("out.cpp") + limits + " 2> " + dir.File("err.txt");
    const int status = std::system(command.c_str());
    GeneratorRun run{status, qvtest::ReadFileBytes(dir.File("err.txt")), ""};
    // out.cpp is read only on success, since a refused source need not leave one behind.
    if (status == 0) run.output = qvtest::ReadFileBytes(dir.File("out.cpp"));
    return run;
}

// Runs the generator over `source` as a per-stage table (rows of at most 48 bytes) or, with
// `articles`, as the article table (headlines required).
GeneratorRun Generate(const std::string& source, bool articles = false) {
    // The first limit is the row field's byte count, the number the "takes at most 48" refusal
    // quotes. The article table's rows may take 51.
    return RunGenerator(source, " Test", articles ? " 51 200 0 1" : " 48 8 1 0");
}

// A source the generator must refuse, with the line and the words of its message.
struct RefusalCase {
    const char* what;
    std::string source;
    int line;
    const char* message;
};

void ExpectRefusal(const RefusalCase& c, const GeneratorRun& run) {
    EXPECT_NE(run.status, 0) << c.what;
    EXPECT_NE(run.messages.find("in.txt:" + std::to_string(c.line) + ": error:"), std::string::npos)
        << c.what << ": " << run.messages;
    EXPECT_NE(run.messages.find(c.message), std::string::npos) << c.what << ": " << run.messages;
}

TEST(EventTextGenerator, RefusesBrokenRulesNamingTheLine) {
    const std::string head = "# test\n* 0 0\n";
    const RefusalCase cases[] = {
        {"row too long",
         head + Utf8(u8"1 1 128 あいうえおかきくけこさしすせそたちつてとなにぬねの\n"), 3,
         "is 50 bytes in Shift-JIS; its field takes at most 48"},
        {"second row too long",
         head + Utf8(u8"1 1 128 あ|あいうえおかきくけこさしすせそたちつてとなにぬねの\n"), 3,
         "the second row is 50 bytes"},
        {"no Shift-JIS form", head + Utf8(u8"1 1 128 한국어\n"), 3, "has no Shift-JIS form"},
        {"single-byte percent", head + "1 1 128 100%\n", 3, "a single-byte '%'"},
        {"control byte", head + "1 1 128 a\tb\n", 3, "a control byte"},
        {"empty first row", head + "1 1 128 |second\n", 3, "without a first row"},
        {"no first row at all", head + "1 1 128\n", 3, "without a first row"},
        {"portrait 14", head + Utf8(u8"1 14 128 あ\n"), 3, "portrait '14'"},
        {"time 20", head + Utf8(u8"1 1 20 あ\n"), 3, "display time '20'"},
        {"command 3", head + Utf8(u8"3 1 128 あ\n"), 3, "command '3'"},
        {"no last mark", head + Utf8(u8"0 1 128 あ\n0 1 128 い\n"), 2, "no last-line command"},
        {"early last mark", head + Utf8(u8"1 1 128 あ\n1 1 128 い\n"), 2,
         "a last-line command before"},
        {"stage 8", "* 8 0\n" + Utf8(u8"1 1 128 あ\n"), 1, "stage '8'"},
        {"event 8", "* 0 8\n" + Utf8(u8"1 1 128 あ\n"), 1, "event '8'"},
        {"event twice", head + Utf8(u8"1 1 128 あ\n* 0 0\n1 1 128 い\n"), 4, "event given twice"},
        {"line before header", Utf8(u8"1 1 128 あ\n"), 1, "before the first event header"},
        {"two bars", head + Utf8(u8"1 1 128 あ|い|う\n"), 3, "more than one '|'"},
        {"25 lines",
         head +
             [] {
                 std::string s;
                 for (int i = 0; i < 24; ++i) s += Utf8(u8"0 1 128 あ\n");
                 return s + Utf8(u8"1 1 128 あ\n");
             }(),
         27, "more than 24 lines"},
    };
    // Every case runs the generator afresh, so one refusal cannot hide another.
    for (const RefusalCase& c : cases) {
        ExpectRefusal(c, Generate(c.source));
    }
}

TEST(EventTextGenerator, ArticlesNeedAHeadline) {
    // With only the body and no '|', there is no second row to serve as the article's headline.
    const GeneratorRun bad = Generate("* 3\n" + Utf8(u8"1 3 192 本文だけ\n"), true);
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.messages.find("no headline"), std::string::npos) << bad.messages;
    const GeneratorRun good = Generate("* 3\n" + Utf8(u8"1 3 192 本文|見出し\n"), true);
    EXPECT_EQ(good.status, 0) << good.messages;
}

TEST(EventTextGenerator, WritesShiftJisRowsAndAllowsOpenEvents) {
    // The header's "open" lets an event whose only line has command 0 through, where "no last
    // mark" is otherwise refused. The half-width space comes out as \040 and 'A' as \101.
    const GeneratorRun run = Generate("* 2 1 open\n" + Utf8(u8"0 0 192 あ ％|A\n"));
    ASSERT_EQ(run.status, 0) << run.messages;
    // あ is 82 A0, the full-width percent 81 93, written as octal escapes.
    EXPECT_NE(run.output.find("{2, 1, 0, 0, 0, 192, \"\\202\\240\\040\\201\\223\", \"\\101\"}"),
              std::string::npos)
        << run.output;
    // One source line gives one row; the name "Test" comes from the mode argument.
    EXPECT_NE(run.output.find("TestRowCount = 1;"), std::string::npos);
}

// Runs the list mode over `source` as a table of three texts of at most 6 bytes.
GeneratorRun GenerateList(const std::string& source) {
    // " 6 3" sets each text to at most 6 bytes and the table to three texts.
    return RunGenerator(source, " --list Labels", " 6 3");
}

TEST(EventTextGenerator, ListRefusesBrokenRulesNamingTheLine) {
    const std::string two = Utf8(u8"# t\n0 あ\n1 い\n");
    const RefusalCase cases[] = {
        {"missing index", two, 3, "index 2 has no text"},
        {"index twice", two + Utf8(u8"1 う\n"), 4, "index given twice"},
        {"index 3", two + Utf8(u8"3 う\n"), 4, "index '3'"},
        {"no text", two + "2 \n", 4, "without a text"},
        {"too long", two + Utf8(u8"2 あいうえ\n"), 4, "is 8 bytes"},
        {"percent", two + "2 5%\n", 4, "a single-byte '%'"},
        {"no Shift-JIS form", two + Utf8(u8"2 한\n"), 4, "no Shift-JIS form"},
    };
    for (const RefusalCase& c : cases) {
        ExpectRefusal(c, GenerateList(c.source));
    }
}

TEST(EventTextGenerator, ListWritesTextsInIndexOrder) {
    // The texts are given in the order 2, 0, 1 but written by index. 'b' becomes \142, 'C' becomes
    // \103, and the full-width percent \201\223.
    const GeneratorRun run = GenerateList(Utf8(u8"2 C\n0 あ\n1 ％b\n"));
    ASSERT_EQ(run.status, 0) << run.messages;
    EXPECT_NE(run.output.find("Labels[3] = {\n    \"\\202\\240\",\n    "
                              "\"\\201\\223\\142\",\n    \"\\103\",\n};"),
              std::string::npos)
        << run.output;
}

}  // namespace
}  // namespace event_text_generator_test
