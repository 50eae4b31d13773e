// The reference's checks on small pages of their own: each kind of fault a
// page can have is caught, and a page without it passes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "console/console.h"
#include "examples.h"
#include "reference_page.h"
#include "registered.h"
#include "sample_host.h"
#include "support/game_scratch.h"
#include "support/sample_window.h"
#include "support/scratch.h"
#include "tool_globals.h"

namespace {

namespace fs = std::filesystem;

// Each failure ends in a newline, so a failed expectation prints them one below the other. An
// empty list gives an empty string, in which a search for any non-empty text finds nothing.
std::string Joined(const std::vector<std::string>& failures)
{
    // The separating newline also keeps two failures apart for ExpectOutcome: an expected text
    // without a newline in it can't match across the end of one failure and the start of the next.
    std::string text;
    for (const std::string& failure : failures) text += failure + "\n";
    return text;
}

// `expected` "" : the page passes; else one failure holds that text.
void ExpectOutcome(const std::vector<std::string>& failures, const std::string& expected)
{
    // A page that should pass must give no failure at all. This has to return here, because an
    // empty string is found in every text and the search below would then accept any outcome.
    if (expected.empty()) {
        EXPECT_TRUE(failures.empty()) << Joined(failures);
        return;
    }
    // Only a part of a failure has to match, and further failures beside it are allowed, since one
    // change to a page can break several rules at once. An empty list fails here, as nothing is
    // found in an empty text.
    EXPECT_NE(Joined(failures).find(expected), std::string::npos)
        << "expected a failure holding \"" << expected << "\", got:\n"
        << Joined(failures);
}

// ---------------------------------------------------------------------------
// Reading the page

TEST(ReferencePage, ReadsEntriesAndRunnableBlocksOutsideFencesOnly)
{
    const reference::Page page = reference::ParsePage("p.md", R"(# Title
## Files
### class `Archive` (tool, game)
### `CreateArchive()` (tool)
### `Archive:AddFile(file: string, level: number)` (game)
### `Vec2.x` (tool, game)
    ### indented: code, not a heading
```lua tool
assert(true)
```
~~~
### inside an illustration
```lua tool
~~~
```lua game
local a = 1

local b = 2
```
```lua tool 
trailing space: an illustration
```
```lua
an illustration
```
### Notes
### `CreateArchive()` (tool, game)
)");
    // Six headings outside the fences start with "### " at the line's start, but only four become
    // entries: "### Notes" has no entry form and the second `CreateArchive()` repeats a name. This
    // must be an ASSERT, as the indexing below would run past the end of a shorter list.
    ASSERT_EQ(page.entries.size(), 4u);
    EXPECT_EQ(page.entries[0].name, "class Archive");
    EXPECT_TRUE(page.entries[0].isClass);
    EXPECT_EQ(page.entries[1].name, "CreateArchive");
    // A heading with parentheses counts as called even when they are empty, which tells
    // `CreateArchive()` from a property such as `Vec2.x`. Both have no arguments, so the arguments
    // alone would not show the difference.
    EXPECT_TRUE(page.entries[1].called);
    EXPECT_EQ(page.entries[1].arguments, "");
    EXPECT_TRUE(page.entries[1].tool);
    EXPECT_FALSE(page.entries[1].game);
    EXPECT_EQ(page.entries[2].name, "Archive:AddFile");
    EXPECT_EQ(page.entries[2].arguments, "file: string, level: number");
    EXPECT_FALSE(page.entries[2].tool);
    EXPECT_TRUE(page.entries[2].game);
    EXPECT_EQ(page.entries[3].name, "Vec2.x");
    EXPECT_FALSE(page.entries[3].called);

    // Three openings don't count: the one within the ~~~ fence, "lua tool" with a space behind it,
    // and plain "lua". A backtick fence inside a tilde fence is text, and the opening line has to
    // match exactly.
    ASSERT_EQ(page.blocks.size(), 2u);
    EXPECT_EQ(page.blocks[0].line, 8);
    EXPECT_EQ(page.blocks[0].state, "tool");
    EXPECT_EQ(page.blocks[0].text, "assert(true)\n");
    EXPECT_EQ(page.blocks[1].line, 15);
    EXPECT_EQ(page.blocks[1].state, "game");
    // The text keeps the empty line in the middle and the last newline. Were empty lines dropped,
    // the line numbers in Lua's messages would no longer fit the page.
    EXPECT_EQ(page.blocks[1].text, "local a = 1\n\nlocal b = 2\n");

    // Faults come in page order and each names its own line. The repeated entry is a fault
    // although its states differ from the first one's, (tool, game) against (tool), so the name
    // alone decides.
    ASSERT_EQ(page.headingFaults.size(), 2u) << Joined(page.headingFaults);
    EXPECT_EQ(page.headingFaults[0], "p.md:26: not an entry heading: ### Notes");
    EXPECT_EQ(page.headingFaults[1], "p.md:27: a second entry for CreateArchive");
    EXPECT_EQ(page.unclosedFence, 0);
}

// The anchor is the heading in lower case, with punctuation dropped, underscores kept and each
// space turned into a hyphen. "Files — and archives" loses its dash but keeps both spaces around
// it, hence "files--and-archives" with two hyphens.
TEST(ReferencePage, GivesHeadingsGitHubsAnchors)
{
    const reference::Page page = reference::ParsePage("p.md", R"(# Scripting reference
## Contents
## The save store (game only)
### class `Archive` (tool, game)
### `_ALERT(...)` (tool, game)
### `Archive:AddFile(file: string)` (tool, game)
## Files — and archives
## Notes
## Notes
## Notes-1
## Notes
)");
    std::vector<std::string> anchors;
    for (const reference::Heading& heading : page.headings) anchors.push_back(heading.anchor);
    // Repeated headings get a number, and a number already taken is passed over. The two first
    // "Notes" give notes and notes-1; "Notes-1" then finds its own anchor in use and becomes
    // notes-1-1; the last "Notes" gets notes-2.
    EXPECT_EQ(anchors, (std::vector<std::string>{"scripting-reference", "contents", "the-save-store-game-only",
                                                 "class-archive-tool-game", "_alert-tool-game",
                                                 "archiveaddfilefile-string-tool-game", "files--and-archives", "notes",
                                                 "notes-1", "notes-1-1", "notes-2"}));
}

// ---------------------------------------------------------------------------
// The index

const char* const kIndexedPage = R"(# Scripting reference
What the page is.

## Contents
%s
## Reading the entries
How to read them.

## Files and archives
### class `FileList` (tool, game)
### `FileList:GetCount()` (tool, game)
### class `Archive` (tool, game)
### `CreateArchive()` (tool, game)

## The save store (game only)
### class `GameRMS` (game)
)";

// Sections stand at the line's start and classes two spaces in, below the section that holds them,
// all in the page's order. Functions and methods of the page, such as `CreateArchive()`, are not
// listed, and neither is "Contents" itself. The cases below each spoil one of these points.
const char* const kGoodIndex = R"(- [Reading the entries](#reading-the-entries)
- [Files and archives](#files-and-archives)
  - [`FileList`](#class-filelist-tool-game)
  - [`Archive`](#class-archive-tool-game)
- [The save store (game only)](#the-save-store-game-only)
  - [`GameRMS`](#class-gamerms-game)
)";

std::string IndexedPage(const std::string& index)
{
    std::string page = kIndexedPage;
    // The marker is cut out by hand as its two characters; no format function reads the page. A
    // page without the marker would make replace throw, because find then gives npos.
    page.replace(page.find("%s"), 2, index);
    return page;
}

// Changes the first occurrence only, so a text that stands more than once needs its neighbours in
// `from`. The opening of the Archive example, for one, also opens the build script, and only the
// heading before it picks out the latter.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    // A `from` that is missing is reported with its text; without this, a page edited later would
    // leave its case testing the unchanged page. The check below keeps npos out of replace, which
    // would throw.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One row of a table of cases. The page is a std::string because most rows build it from a good
// page with one change; for ArgumentCheck and CallCheck it holds a single heading, which the test
// puts into a page.
struct PageCase {
    const char* name;
    std::string page;
    const char* expected;  // "" : passes
};

// GoogleTest finds this by its name and the argument's type, and prints a case by its name when a
// test fails instead of dumping the struct.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

// Makes the case's name a part of the test's name. GoogleTest therefore needs it to be unique
// within its table and made of letters and digits, without spaces or hyphens.
std::string CaseName(const ::testing::TestParamInfo<PageCase>& info) { return info.param.name; }

class IndexCheck : public ::testing::TestWithParam<PageCase> {};

TEST_P(IndexCheck, CatchesWhatTheIndexLacksOrAdds)
{
    ExpectOutcome(reference::CheckIndex(reference::ParsePage("p.md", GetParam().page)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, IndexCheck,
    ::testing::Values(
        PageCase{"Complete", IndexedPage(kGoodIndex), ""},
        PageCase{"NoContents", Replaced(IndexedPage(kGoodIndex), "## Contents\n", ""),
                 "p.md:11: the page's first section is not its index, \"## Contents\" (it is \"## Reading the entries\")"},
        PageCase{"ContentsNotFirst",
                 Replaced(IndexedPage(kGoodIndex), "What the page is.\n", "What the page is.\n## Intro\n"),
                 "the page's first section is not its index"},
        PageCase{"SectionMissing",
                 IndexedPage(Replaced(kGoodIndex, "- [Reading the entries](#reading-the-entries)\n", "")),
                 "p.md:4: the index does not list section \"Reading the entries\" (line 11)"},
        PageCase{"ClassMissing", IndexedPage(Replaced(kGoodIndex, "  - [`Archive`](#class-archive-tool-game)\n", "")),
                 "p.md:4: the index does not list class `Archive` (line 17)"},
        PageCase{"SectionNotOnThePage", IndexedPage(std::string(kGoodIndex) + "- [Sound](#sound)\n"),
                 "the index lists section \"Sound\", which is not a section of the page"},
        PageCase{"ClassNotOnThePage", IndexedPage(std::string(kGoodIndex) + "  - [`Audio`](#class-audio-tool-game)\n"),
                 "the index lists class `Audio`, which is not a class of the page"},
        PageCase{"ListedTwice", IndexedPage(std::string(kGoodIndex) + "- [Files and archives](#files-and-archives)\n"),
                 "the index lists section \"Files and archives\" a second time"},
        PageCase{"AnchorResolvesNowhere",
                 IndexedPage(Replaced(kGoodIndex, "(#files-and-archives)", "(#files-archives)")),
                 "p.md:6: the index links section \"Files and archives\" to #files-archives, not to its heading's anchor "
                 "#files-and-archives (line 15)"},
        PageCase{"ClassAnchorOfAnotherHeading",
                 IndexedPage(Replaced(kGoodIndex, "(#class-archive-tool-game)", "(#class-filelist-tool-game)")),
                 "the index links class `Archive` to #class-filelist-tool-game"},
        PageCase{"SectionsOutOfOrder",
                 IndexedPage(Replaced(kGoodIndex, "- [Reading the entries](#reading-the-entries)\n", "") +
                             "- [Reading the entries](#reading-the-entries)\n"),
                 "the index lists section \"Reading the entries\" after class `GameRMS`, out of the page's order"},
        PageCase{"ClassesOutOfOrder",
                 IndexedPage(Replaced(Replaced(kGoodIndex, "  - [`FileList`](#class-filelist-tool-game)\n", ""),
                                      "  - [`Archive`](#class-archive-tool-game)\n",
                                      "  - [`Archive`](#class-archive-tool-game)\n"
                                      "  - [`FileList`](#class-filelist-tool-game)\n")),
                 "the index lists class `FileList` after class `Archive`, out of the page's order"},
        PageCase{"ClassUnderAnotherSection",
                 IndexedPage(Replaced(kGoodIndex, "  - [`GameRMS`](#class-gamerms-game)\n", "") +
                             "- [Sound](#sound)\n  - [`GameRMS`](#class-gamerms-game)\n"),
                 "the index lists class `GameRMS` under section \"Sound\", not under section \"The save store (game "
                 "only)\""},
        PageCase{"ClassNotNested",
                 IndexedPage(Replaced(kGoodIndex, "  - [`FileList`]", "- [`FileList`]")),
                 "the index lists section \"`FileList`\", which is not a section of the page"},
        PageCase{"ProseInTheIndex", IndexedPage(std::string("The sections:\n") + kGoodIndex),
                 "p.md:5: the index holds a line that is not one of its entries: The sections:"},
        PageCase{"NotALink", IndexedPage(Replaced(kGoodIndex, "- [Files and archives](#files-and-archives)",
                                                  "- Files and archives")),
                 "the index holds a line that is not one of its entries: - Files and archives"}),
    CaseName);

// ---------------------------------------------------------------------------
// Where the examples must be

const char* const kExampledPage = R"(# Scripting reference
## Contents
## Reading the entries
No entries: no example needed.

## Files and archives
```lua tool
assert(CreateArchive)
```
### `SearchDir(path: string, pattern: string, recurse: bool)` (tool, game)
### class `Archive` (tool, game)
```lua tool
local archive = CreateArchive()
```
### `Archive:AddFile(file: string)` (tool, game)
## Numbers and text
### `FormatCommaNumber(value: number)` (tool, game)
```lua game
assert(FormatCommaNumber(1234567) == "1,234,567")
```
## A whole build script
```lua tool
local archive = CreateArchive()
local files = SearchDir(".", "*", true)
assert(LuaDumpFile("t.lua", "t", {}))
```
)";

// Tests the rule that a section holding entries, and each class, has a runnable block, and that
// the page ends up with a whole build script for the tool.
class ExampleCoverage : public ::testing::TestWithParam<PageCase> {};

TEST_P(ExampleCoverage, CatchesASectionOrClassWithoutAnExample)
{
    ExpectOutcome(reference::CheckExampleCoverage(reference::ParsePage("p.md", GetParam().page)),
                  GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ExampleCoverage,
    ::testing::Values(
        PageCase{"Complete", kExampledPage, ""},
        PageCase{"SectionWithout",
                 Replaced(kExampledPage, "```lua game\nassert(FormatCommaNumber(1234567) == \"1,234,567\")\n```\n", ""),
                 "p.md:16: no runnable example (```lua tool or ```lua game) in the section \"Numbers and text\", which "
                 "holds entries"},
        // The section's block stands before the class: the class has none.
        PageCase{"ClassWithout", Replaced(kExampledPage, "```lua tool\nlocal archive = CreateArchive()\n```\n### `Archive:",
                                          "### `Archive:"),
                 "p.md:11: no runnable example (```lua tool or ```lua game) for class `Archive` (tool, game)"},
        PageCase{"ClassSpanEndsAtTheNextClass",
                 Replaced(kExampledPage,
                          "```lua tool\nlocal archive = CreateArchive()\n```\n### `Archive:AddFile(file: string)` (tool, game)\n",
                          "### `Archive:AddFile(file: string)` (tool, game)\n### class `FileList` (tool, game)\n"
                          "```lua tool\nlocal archive = CreateArchive()\n```\n"),
                 "p.md:11: no runnable example (```lua tool or ```lua game) for class `Archive` (tool, game)"},
        PageCase{"IllustrationsDoNotCount",
                 Replaced(kExampledPage, "```lua game\nassert(FormatCommaNumber", "```lua\nassert(FormatCommaNumber"),
                 "in the section \"Numbers and text\""},
        PageCase{"OpeningLineNotExact",
                 Replaced(kExampledPage, "```lua game\nassert(FormatCommaNumber", "```lua  game\nassert(FormatCommaNumber"),
                 "in the section \"Numbers and text\""},
        PageCase{"NoBuildScript", Replaced(kExampledPage, "## A whole build script\n", "## Building\n"),
                 "p.md:1: the page has no section \"## A whole build script\""},
        PageCase{"BuildScriptInTheGame",
                 Replaced(kExampledPage, "## A whole build script\n```lua tool", "## A whole build script\n```lua game"),
                 "p.md:21: the section \"A whole build script\" holds no ```lua tool block"},
        PageCase{"BuildScriptScansNothing",
                 Replaced(kExampledPage, "local files = SearchDir(\".\", \"*\", true)\n", ""),
                 "p.md:22: the whole build script does not call SearchDir"},
        PageCase{"BuildScriptPacksNothing",
                 Replaced(kExampledPage, "## A whole build script\n```lua tool\nlocal archive = CreateArchive()\n",
                          "## A whole build script\n```lua tool\n"),
                 "the whole build script does not call CreateArchive"},
        PageCase{"BuildScriptWritesNoTable", Replaced(kExampledPage, "assert(LuaDumpFile(\"t.lua\", \"t\", {}))\n", ""),
                 "the whole build script does not call LuaDumpFile"},
        PageCase{"UnclosedFence", std::string(kExampledPage) + "```lua tool\nassert(true)\n",
                 "p.md:27: a fenced block that is never closed"},
        // Lua that never runs says why; a fence of another language is no Lua.
        PageCase{"UnmarkedLuaFence", std::string(kExampledPage) + "```lua\nassert(false)\n```\n",
                 "p.md:27: a ```lua block that neither runs (```lua tool, ```lua game) nor says why it cannot "
                 "(```lua norun: REASON): ```lua"},
        PageCase{"LuaFenceOfAnotherMark", std::string(kExampledPage) + "```lua tools\nassert(false)\n```\n",
                 "p.md:27: a ```lua block that neither runs"},
        PageCase{"LuaFenceWithTrailingSpace", std::string(kExampledPage) + "```lua tool \nassert(false)\n```\n",
                 "p.md:27: a ```lua block that neither runs"},
        PageCase{"NoRunWithoutAReason", std::string(kExampledPage) + "```lua norun:\nShowWindow()\n```\n",
                 "p.md:27: a ```lua block that neither runs"},
        PageCase{"NoRunWithAReason",
                 std::string(kExampledPage) + "```lua norun: it needs a window\nShowWindow()\n```\n", ""},
        PageCase{"FenceWithoutLanguage", std::string(kExampledPage) + "~~~\nassert(false)\n~~~\n",
                 "p.md:27: a fenced block that names no language"},
        PageCase{"FenceOfAnotherLanguage", std::string(kExampledPage) + "```sh\ntarvik build.lua \"Build()\"\n```\n",
                 ""}),
    CaseName);

// Every entry's name stands in a block of a state it is in.
const char* const kNamedPage = R"(## Files
### class `Archive` (tool, game)
### `CreateArchive()` (tool, game)
### `Archive:AddFile(file: string)` (tool, game)
### `Vec2.x` (tool)
### `GetRMS()` (game)
```lua tool
local archive = CreateArchive()
assert(Vec2(1, 2).x == 1)
```
```lua game
assert(GetRMS() and CreateArchive():AddFile("config.ini"))
```
)";

// Tests the rule that an entry's name is used in a runnable block of a state it is marked with.
// One such state is enough: `Archive:AddFile` is marked (tool, game) and stands in the game block
// alone.
class EntriesNamed : public ::testing::TestWithParam<PageCase> {};

TEST_P(EntriesNamed, CatchesAnEntryNoRunnableBlockNames)
{
    ExpectOutcome(reference::CheckEntriesNamed(reference::ParsePage("p.md", GetParam().page)), GetParam().expected);
}

// Names are looked for as they are used, not as the heading writes them: `Vec2.x` is met by
// "Vec2(1, 2).x" and `Archive:AddFile` by a call on whatever CreateArchive returns. The member
// must be a whole word, so ".xy" does not name x, and a norun block does not count.
INSTANTIATE_TEST_SUITE_P(
    Pages, EntriesNamed,
    ::testing::Values(
        PageCase{"Complete", kNamedPage, ""},
        PageCase{"MethodNamedNowhere", Replaced(kNamedPage, ":AddFile(\"config.ini\")", ""),
                 "p.md:4: ### `Archive:AddFile(file: string)` (tool, game): named in no runnable block of either "
                 "state"},
        PageCase{"PropertyNamedNowhere", Replaced(kNamedPage, "Vec2(1, 2).x == 1", "Vec2(1, 2)"),
                 "p.md:5: ### `Vec2.x` (tool): named in no runnable block of the tool"},
        PageCase{"NamedOnlyInAnotherStatesBlock", Replaced(kNamedPage, "assert(GetRMS() and ", "assert("),
                 "p.md:6: ### `GetRMS()` (game): named in no runnable block of the game"},
        PageCase{"NamedOnlyInAnIllustration",
                 Replaced(kNamedPage, "```lua game\nassert(GetRMS()", "```lua norun: a sketch\nassert(GetRMS()"),
                 "p.md:6: ### `GetRMS()` (game): named in no runnable block of the game"},
        PageCase{"NamedOnlyWithinAnotherWord", Replaced(kNamedPage, "Vec2(1, 2).x == 1", "Vec2(1, 2).xy == nil"),
                 "p.md:5: ### `Vec2.x` (tool): named in no runnable block of the tool"}),
    CaseName);

// ---------------------------------------------------------------------------
// Arguments against luabind's own records, on a state that registers one of
// each kind of parameter.

namespace fixture {
// In a heading an enum parameter is written as a number; "string" must not fit it.
enum Colour { RED, GREEN };
struct Widget {
    // Widget is the base that the headings may name in place of a derived class. The fit goes one
    // way: a form taking ListWidget accepts "Widget" in the heading, while a form taking Widget
    // does not accept "ListWidget".
    virtual ~Widget() = default;
};
struct ListWidget : Widget {
    void Select(int, const std::string&) {}
};
// The methods each bring one difficulty: a self that the heading must leave out, a parameter of
// the method's own class, and a lua_State.
struct Crate {
    void Fill(const std::string&, float) {}
    // The form holds Crate twice, as self and as the first real parameter. Just the first is left
    // out, so the heading writes `Crate:Stack(on: Crate, count: number)`.
    Crate* Stack(Crate*, unsigned int) { return this; }
    // luabind supplies the lua_State itself, so besides self nothing is left to write and
    // `Crate:Open()` is the right heading.
    bool Open(lua_State*) { return true; }
};
void Mark(const std::string&, double) {}
void Scale(double) {}
// An overload of the function above, to show that a heading may fit either form. The Crate here is
// an ordinary first argument and no self, so the heading has to write it.
void Scale(Crate&, bool) {}
void Paint(Colour, char const*) {}
void Hold(Widget*) {}
void Show(const ListWidget&) {}
// A luabind::object takes any Lua value. The heading may leave such a parameter untyped or write
// any, table or function, but "string" is refused, since the form does not bear out so narrow a
// kind.
void Keep(luabind::object, luabind::object) {}
// The state comes first in the C++ form but takes up no argument in Lua: `Given(count: number)`
// fits and `Given(L: any, count: number)` does not.
void Given(lua_State*, int) {}
// Looks at none of its arguments and raises no error, so a call can't confirm a type written for
// it: `Raw(name: string)` is reported because a table is taken as well.
int Raw(lua_State*) { return 0; }
// A function written in C, as the engine's LOG or LuaDumpFile are: no record
// says what it takes.
int Sized(lua_State* L)
{
    // luaL_checkstring also takes a number and converts it. A number in this place would thus
    // raise no error, which is why a typed string is tried against a table.
    luaL_checkstring(L, 1);
    // luaL_checknumber would take a string that reads as a number. The string tried here must not
    // be one, or `Sized(name: string, size: string)` would go through without "number expected,
    // got string".
    luaL_checknumber(L, 2);
    return 0;
}
int Stored(lua_State* L)
{
    // luaL_checktype compares the type and converts nothing, so a wrong kind in either place
    // raises an error at once.
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    return 0;
}
}  // namespace fixture

// Holds one Lua state and the signatures read from it for the whole suite, as the tests only read
// or call what is registered. GoogleTest runs the setup and teardown once for each suite, so the
// parameterized tests, the plain TEST_F and the derived CallCheck each get a state of their own,
// one after the other.
class ArgumentCheck : public ::testing::TestWithParam<PageCase> {
protected:
    static void SetUpTestSuite()
    {
        s_L = luaL_newstate();
        luaL_openlibs(s_L);
        // luabind sets up its tables in the state here, which has to come before the first module
        // call.
        luabind::open(s_L);
        using namespace fixture;
        // The casts pick one overload of Scale each, because the bare name would be ambiguous.
        // Both are registered under the same Lua name and so become two forms of one function.
        // Widget is registered ahead of ListWidget, which names it as its base.
        luabind::module(s_L)[luabind::def("Mark", &Mark), luabind::def("Scale", (void (*)(double)) & Scale),
                             luabind::def("Scale", (void (*)(Crate&, bool)) & Scale), luabind::def("Paint", &Paint),
                             luabind::def("Hold", &Hold), luabind::def("Show", &Show), luabind::def("Keep", &Keep), luabind::def("Given", &Given),
                             luabind::class_<Crate>("Crate")
                                 .def("Fill", &Crate::Fill)
                                 .def("Stack", &Crate::Stack)
                                 .def("Open", &Crate::Open),
                             luabind::class_<Widget>("Widget"),
                             luabind::class_<ListWidget, Widget>("ListWidget").def("Select", &ListWidget::Select)];
        // These three go in through Lua's own interface, so luabind keeps no record of them:
        // CheckArguments has nothing to compare and CheckCalls has to call them instead.
        lua_register(s_L, "Raw", &Raw);
        lua_register(s_L, "Sized", &Sized);
        lua_register(s_L, "Stored", &Stored);
        // A plain Lua function that checks nothing. CallCheck expects it not to be called: with
        // `Scripted(x: number)`, a string would be taken without an error and the case would fail.
        luaL_dostring(s_L, "function Scripted(a, b) end");
        // The engine's kit writes some of its functions in Lua.
        const char* const kit = "function Kept(name) if type(name) ~= 'string' then error('bad argument #1') end end";
        // The "=" tells Lua to use the rest of the chunk name as it stands, so an error raised in
        // Kept begins with "luaplus:1:", the text a case below expects. Loading only compiles the
        // chunk; the call is what defines the global Kept.
        if (luaL_loadbuffer(s_L, kit, std::strlen(kit), "=luaplus") == LUA_OK) lua_call(s_L, 0, 0);
        // Read last, after the registrations, so that the forms of every function above are in it.
        // The suite owns this copy and deletes it in the teardown.
        s_Signatures = new reference::Signatures(reference::ReadSignatures(s_L));
    }
    static void TearDownTestSuite()
    {
        delete s_Signatures;
        // Both pointers are cleared because the next suite with this fixture uses the same statics
        // and fills them again.
        s_Signatures = nullptr;
        lua_close(s_L);
        s_L = nullptr;
    }

    // Static because GoogleTest makes a new fixture object for each test, while the state has to
    // outlive them and be reachable from the static setup and teardown.
    static lua_State* s_L;
    static reference::Signatures* s_Signatures;
};
lua_State* ArgumentCheck::s_L = nullptr;
reference::Signatures* ArgumentCheck::s_Signatures = nullptr;

TEST_P(ArgumentCheck, FitsTheHeadingToTheRegisteredForms)
{
    const reference::Page page = reference::ParsePage("p.md", "## Fixture\n" + GetParam().page + "\n");
    ASSERT_EQ(page.entries.size(), 1u) << Joined(page.headingFaults);
    // The null leaves the second state without signatures. A heading marked only (game) is then
    // held against nothing: `Mark()` (game) passes, though `Mark()` (tool) is a fault.
    ExpectOutcome(reference::CheckArguments(page, s_Signatures, nullptr), GetParam().expected);
}

// The forms are read from luabind's records, the method's self among them.
TEST_F(ArgumentCheck, ReadsEveryOverloadAndNoFormForAFunctionNotLuabinds)
{
    // This runs as a TEST_F on a parameterized fixture, so there is no case here and GetParam must
    // not be called.
    const auto& callables = s_Signatures->callables;
    for (const char* name : {"Mark", "Paint", "Hold", "Show", "Keep", "Given", "Crate:Fill", "Crate:Stack", "Crate:Open",
                             "ListWidget:Select"}) {
        EXPECT_TRUE(callables.count(name)) << name;
    }
    // An ASSERT, because at() in the next line throws for a name that is not there.
    ASSERT_TRUE(callables.count("Scale"));
    EXPECT_EQ(callables.at("Scale").forms.size(), 2u);
    ASSERT_TRUE(callables.count("Crate:Fill"));
    ASSERT_EQ(callables.at("Crate:Fill").forms.size(), 1u);
    // A form is luabind's own text and includes self as its first parameter. Numbers show up as
    // "custom [float]" and the like, which the checks must read as number.
    EXPECT_EQ(callables.at("Crate:Fill").forms[0], "void Fill(Crate&,std::string const&,custom [float])");
    // Turns the form into the kinds a heading would write. With true for a method, self is left
    // out, so three C++ parameters become "(string, number)".
    EXPECT_EQ(reference::DescribeForm(callables.at("Crate:Fill").forms[0], "Fill", true), "(string, number)");
    // Functions that luabind did not register must be absent altogether, not present with an empty
    // list of forms, whether they are C, Lua or from the standard library.
    EXPECT_FALSE(callables.count("Raw"));
    EXPECT_FALSE(callables.count("Sized"));
    EXPECT_FALSE(callables.count("Scripted"));
    EXPECT_FALSE(callables.count("print"));
    // The lineage gives a class its bases by name. It is what lets the heading `Show(list:
    // Widget)` fit a form that takes a ListWidget.
    EXPECT_TRUE(s_Signatures->lineage.at("ListWidget").count("Widget"));
}

// A heading has to fit one form in the number of arguments and in each kind. `Mark(name: string)`
// gives one argument where the form takes two; `Scale(crate: Crate)` fits neither (Crate, bool)
// nor (number), and the message then lists both forms. "..." and [optional] arguments are refused
// for luabind functions, whose forms have a fixed length, but pass for Raw, which has no form.
INSTANTIATE_TEST_SUITE_P(
    Headings, ArgumentCheck,
    ::testing::Values(
        PageCase{"StringAndDouble", "### `Mark(name: string, size: number)` (tool)", ""},
        PageCase{"TooFew", "### `Mark(name: string)` (tool)",
                 "p.md:2: ### `Mark(name: string)` (tool): its arguments fit no registered form; registered in tool: "
                 "void Mark(std::string const&,custom [double]) = (string, number)"},
        PageCase{"TooMany", "### `Mark(name: string, size: number, more: number)` (tool)",
                 "its arguments fit no registered form"},
        PageCase{"WrongType", "### `Mark(name: number, size: number)` (tool)", "its arguments fit no registered form"},
        PageCase{"NoArgumentsForTwo", "### `Mark()` (tool)", "its arguments fit no registered form"},
        PageCase{"FirstOverload", "### `Scale(factor: number)` (tool)", ""},
        PageCase{"SecondOverload", "### `Scale(crate: Crate, even: bool)` (tool)", ""},
        PageCase{"NoOverloadFits", "### `Scale(crate: Crate)` (tool)",
                 "registered in tool: void Scale(Crate&,bool) = (Crate, bool) | void Scale(custom [double]) = (number)"},
        PageCase{"EnumIsANumberAndCharPointerAString", "### `Paint(colour: number, name: string)` (tool)", ""},
        PageCase{"EnumIsNotAString", "### `Paint(colour: string, name: string)` (tool)",
                 "its arguments fit no registered form"},
        PageCase{"WidgetByPointer", "### `Hold(widget: Widget)` (tool)", ""},
        PageCase{"WidgetNotAList", "### `Hold(widget: ListWidget)` (tool)", "its arguments fit no registered form"},
        PageCase{"WidgetStandsForAWidgetKind", "### `Show(list: Widget)` (tool)", ""},
        PageCase{"WidgetKindByName", "### `Show(list: ListWidget)` (tool)", ""},
        PageCase{"WidgetKindNotAnotherClass", "### `Show(list: Crate)` (tool)",
                 "registered in tool: void Show(ListWidget const&) = (ListWidget)"},
        PageCase{"ObjectsUntypedOrAny", "### `Keep(value, settings: table)` (tool)", ""},
        PageCase{"ObjectAsFunctionOrAny", "### `Keep(f: function, x: any)` (tool)", ""},
        PageCase{"ObjectNotAString", "### `Keep(value: string, settings: table)` (tool)",
                 "its arguments fit no registered form"},
        PageCase{"StringNotUntyped", "### `Mark(name, size: number)` (tool)", "its arguments fit no registered form"},
        PageCase{"LuaStateTakesNoArgument", "### `Given(count: number)` (tool)", ""},
        PageCase{"LuaStateIsNotWritten", "### `Given(L: any, count: number)` (tool)",
                 "its arguments fit no registered form"},
        PageCase{"MethodWithoutSelf", "### `Crate:Fill(name: string, weight: number)` (tool)", ""},
        PageCase{"MethodWithSelfWritten", "### `Crate:Fill(crate: Crate, name: string, weight: number)` (tool)",
                 "registered in tool: void Fill(Crate&,std::string const&,custom [float]) = (string, number)"},
        PageCase{"MethodTakingItsClass", "### `Crate:Stack(on: Crate, count: number)` (tool)", ""},
        PageCase{"MethodWithLuaState", "### `Crate:Open()` (tool)", ""},
        PageCase{"DerivedMethod", "### `ListWidget:Select(row: number, name: string)` (tool)", ""},
        PageCase{"DerivedMethodTooFew", "### `ListWidget:Select(row: number)` (tool)",
                 "registered in tool: void Select(ListWidget&,int,std::string const&) = (number, string)"},
        PageCase{"UnknownType", "### `Mark(name: text, size: number)` (tool)", "its arguments fit no registered form"},
        PageCase{"VarargsForLuabind", "### `Mark(...)` (tool)",
                 "\"...\" is not an argument of the form `name` or `name: type`"},
        PageCase{"OptionalForLuabind", "### `Mark(name: string, [size: number])` (tool)",
                 "is not an argument of the form `name` or `name: type`"},
        PageCase{"CFunctionUnchecked", "### `Raw(...)` (tool)", ""},
        PageCase{"LuaFunctionUnchecked", "### `Scripted(x: number)` (tool)", ""},
        PageCase{"GameOnlyNotCheckedAgainstTheTool", "### `Mark()` (game)", ""},
        PageCase{"PropertyUnchecked", "### `Crate.weight` (tool)", ""}),
    CaseName);

// A function written in C is called with the heading's arguments and with
// one of another kind in each typed place, on the same state.
class CallCheck : public ArgumentCheck {};

// The reverse calls are what find a wrong type: a call with the heading's own kinds can succeed by
// conversion, as a number does where Sized wants a string.
TEST_P(CallCheck, CallsACFunctionWithTheHeadingsKindsAndWithOthers)
{
    const reference::Page page = reference::ParsePage("p.md", "## Fixture\n" + GetParam().page + "\n");
    ASSERT_EQ(page.entries.size(), 1u) << Joined(page.headingFaults);
    // The name "tool" picks the headings that are checked as well as appearing in the messages:
    // `Sized()` marked (game) passes uncalled, although a call without arguments would raise an
    // error.
    ExpectOutcome(reference::CheckCalls(page, s_L, "tool"), GetParam().expected);
}

// `Sized(name: string, size: number, more: number)` shows both steps. The call with the written
// kinds succeeds, since Lua ignores a surplus argument; then a string is tried in each number's
// place, #2 raises an error as it should, and #3 is taken silently, which is the fault reported.
// Untyped arguments and "..." promise no kind, so Raw passes with them. `Mark(name: number)`
// passes here because its forms are CheckArguments' concern.
INSTANTIATE_TEST_SUITE_P(
    Headings, CallCheck,
    ::testing::Values(
        PageCase{"Fits", "### `Sized(name: string, size: number)` (tool)", ""},
        PageCase{"TooFew", "### `Sized(name: string)` (tool)",
                 // Lua names the function as it finds it: "Sized" or "_G.Sized".
                 "p.md:2: ### `Sized(name: string)` (tool): in tool, called with arguments of the kinds it writes "
                 "(string), it raises: bad argument #2 to "},
        PageCase{"TooMany", "### `Sized(name: string, size: number, more: number)` (tool)",
                 "p.md:2: ### `Sized(name: string, size: number, more: number)` (tool): in tool, it takes a string as "
                 "argument #3 without an error, where the heading writes number"},
        PageCase{"AStringWrittenAsANumber", "### `Sized(name: number, size: number)` (tool)",
                 "it takes a string as argument #1 without an error, where the heading writes number"},
        PageCase{"ANumberWrittenAsAString", "### `Sized(name: string, size: string)` (tool)",
                 "(number expected, got string)"},
        PageCase{"TableAndFunction", "### `Stored(values: table, each: function)` (tool)", ""},
        PageCase{"FunctionWrittenUntyped", "### `Stored(values: table, each)` (tool)", ""},
        PageCase{"TableWrittenAsAString", "### `Stored(values: string, each: function)` (tool)",
                 "(table expected, got string)"},
        PageCase{"FurtherArguments", "### `Raw(...)` (tool)", ""},
        PageCase{"UntypedArguments", "### `Raw(a, b)` (tool)", ""},
        PageCase{"TypedArgumentTakenAsAny", "### `Raw(name: string)` (tool)",
                 "it takes a table as argument #1 without an error, where the heading writes string"},
        PageCase{"FurtherArgumentsNotLast", "### `Raw(..., a)` (tool)", "\"...\" stands before other arguments"},
        PageCase{"LuabindFunctionLeftToItsForms", "### `Mark(name: number)` (tool)", ""},
        PageCase{"LuaFunctionNotCalled", "### `Scripted(x: number)` (tool)", ""},
        PageCase{"KitFunctionFits", "### `Kept(name: string)` (tool)", ""},
        PageCase{"KitFunctionCalledToo", "### `Kept(name: number)` (tool)",
                 "(number), it raises: luaplus:1: bad argument #1"},
        PageCase{"GameOnlyNotCalledInTheTool", "### `Sized()` (game)", ""}),
    CaseName);

// ---------------------------------------------------------------------------
// Running the examples

const char* const kRunPage = R"(## Tool
```lua tool
assert(CreateArchive and SearchDir and LuaDumpFile)
local file = assert(io.open("left.txt", "w"))
file:write("x")
file:close()
left = true
```
```lua tool
assert(left == nil, "a global of another block")
assert(io.open("left.txt") == nil, "a file of another block")
```
```lua tool
local a = 1
assert(a == 2, "one is not two")
```
```lua tool
local a = = 1
```
```lua tool
assert(GetConsole == nil, "the game's console in the tool")
```
)";

class ToolBlockRun : public scratch::Test {};

TEST_F(ToolBlockRun, RunsEachBlockFreshAndNamesThePageLineOfAFailure)
{
    const reference::Page page = reference::ParsePage("p.md", kRunPage);
    ASSERT_EQ(page.blocks.size(), 5u);
    // Kept to show at the end that the runner puts the current folder back, after failed blocks as
    // well as good ones. Otherwise every later relative path in this program would lead elsewhere.
    const fs::path home = fs::current_path();
    std::vector<std::string> outcomes;
    for (const reference::Block& block : page.blocks) {
        // All blocks get the same folder, so the second one finding no left.txt shows that it was
        // emptied in between. The path is made absolute because the current folder changes during
        // the run.
        outcomes.push_back(reference::RunToolBlock(page, block, fs::absolute(Path("current")).string()));
    }
    EXPECT_EQ(outcomes[0], "");
    EXPECT_EQ(outcomes[1], "");
    // Two page lines appear in a failure: 13 is the block's opening fence, 15 the line Lua stopped
    // at.
    EXPECT_EQ(outcomes[2], "p.md:13: the ```lua tool block fails: p.md:15: one is not two");
    // A syntax error is found before anything runs and still names the page's line, 18. Only the
    // start is compared, leaving room for whatever follows in Lua's message.
    EXPECT_EQ(outcomes[3].find("p.md:17: the ```lua tool block fails: p.md:18: unexpected symbol near '='"), 0u)
        << outcomes[3];
    EXPECT_EQ(outcomes[4], "");
    EXPECT_EQ(fs::current_path(), home);
}

// A block that would end the program running it fails instead, however it
// reaches os.exit.
struct ExitCase {
    const char* name;
    const char* text;
    const char* expected;  // "" : passes
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ToolBlockExit : public scratch::Test, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ToolBlockExit, FailsABlockThatCallsOsExit)
{
    const reference::Page page = reference::ParsePage("p.md", std::string("## Tool\n```lua tool\n") +
                                                                  GetParam().text + "\n```\n");
    ASSERT_EQ(page.blocks.size(), 1u);
    const std::string failure =
        reference::RunToolBlock(page, page.blocks[0], fs::absolute(Path("current")).string());
    // An empty result means that the block passed and must become an empty list; a list holding
    // one empty string would count as a failure.
    ExpectOutcome(failure.empty() ? std::vector<std::string>{} : std::vector<std::string>{failure},
                  GetParam().expected);
}

// Replacing the global name alone would not do: the block may copy os.exit to a local first, or
// swallow the error with pcall. The caught call still fails the block, with a message that names
// no inner line, since no error reached the runner. Merely looking at os.exit is allowed.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ToolBlockExit,
    ::testing::Values(
        ExitCase{"ExitZero", "os.exit(0)",
                 "p.md:2: the ```lua tool block fails: p.md:3: os.exit called: it would end the program that runs the page"},
        ExitCase{"ExitTrue", "assert(true)\nos.exit(true)", "p.md:2: the ```lua tool block fails: p.md:4: os.exit called"},
        ExitCase{"ExitThroughALocal", "local quit = os.exit\nquit()", "os.exit called"},
        ExitCase{"ExitCaught", "pcall(os.exit, 0)",
                 "os.exit called: it would end the program that runs the page (the block caught the error)"},
        ExitCase{"NoExit", "assert(type(os.exit) == 'function')", ""}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

class GameBlockRun : public scratch::GameTest {};

TEST_F(GameBlockRun, RunsInTheConsoleStateInTheDataCopyAndNamesThePageLineOfAFailure)
{
    const reference::Page page = reference::ParsePage("p.md", R"(## Game
```lua game
assert(GetConsole and CreateArchive, "the console's own names")
assert(io.open("config.ini"), "the data folder's files")
```
```lua game
error("stopped here")
```
```lua game
pcall(os.exit, 0)
```
```lua game
assert(type(os.exit) == "function", "os.exit is the state's own again")
```
)");
    ASSERT_EQ(page.blocks.size(), 4u);
    // Set before the host starts, so that the relative "config.ini" in the first block is found in
    // the copy of the data folder.
    fs::current_path(scratch::SampleGameFolder(m_Dir) + "/data");
    const sample::HostOptions options = scratch::SmallSampleWindow(m_Dir + "/samplegame.log");
    sample::SampleHost host(options);
    // The console state exists only while the game runs, and RunGameBlock needs it, so the test
    // stops here if the start fails.
    ASSERT_TRUE(host.Start());
    // Unlike the tool's blocks, these four share one console state and run in order. The last has
    // to follow the one that calls os.exit, to look at the state that call leaves behind.
    EXPECT_EQ(reference::RunGameBlock(page, page.blocks[0]), "");
    EXPECT_EQ(reference::RunGameBlock(page, page.blocks[1]), "p.md:6: the ```lua game block fails: p.md:7: stopped here");
    EXPECT_EQ(reference::RunGameBlock(page, page.blocks[2]),
              "p.md:9: the ```lua game block fails: os.exit called: it would end the program that runs the page "
              "(the block caught the error)");
    EXPECT_EQ(reference::RunGameBlock(page, page.blocks[3]), "");
    // The host is finished after the last block, as the console state has to stand until then.
    host.Finish();
}

// ---------------------------------------------------------------------------
// The tool's own state against the shared one: a script file standing in for
// a global the tool's main would set beside tarvik::CreateToolState.

class ToolGlobalsCheck : public scratch::Test {};

TEST_F(ToolGlobalsCheck, SeesAGlobalTheToolsRunHoldsBesideTheOthers)
{
    std::string failure;
    // The globals of a run whose script sets nothing; below they stand for either side of the
    // comparison. A run that goes wrong reports it through `failure`, so that is looked at before
    // the set is used.
    const std::set<std::string> plain =
        reference::ToolProcessGlobals("-- sets nothing\n", fs::absolute(Path("plain")).string(), failure);
    ASSERT_TRUE(failure.empty()) << failure;
    // Makes sure the set really holds the tool's own names and Lua's. Two empty sets would be
    // equal too, and the comparison below would pass without showing anything.
    ASSERT_TRUE(plain.count("CreateArchive") && plain.count("print"));
    const std::set<std::string> stray =
        reference::ToolProcessGlobals("Stray = 1\n", fs::absolute(Path("stray")).string(), failure);
    ASSERT_TRUE(failure.empty()) << failure;
    // The first argument is the tool's own state, the second what tarvik::CreateToolState makes.
    // Equal sets give no failure.
    ExpectOutcome(reference::CompareGlobals(plain, plain), "");
    ExpectOutcome(reference::CompareGlobals(stray, plain),
                  "the tool's state holds the global Stray, which tarvik::CreateToolState does not make: the page's "
                  "checks never see it");
    // The same two sets the other way round: Stray is now on the second side alone and must give
    // the other message, so a difference is reported in both directions.
    ExpectOutcome(reference::CompareGlobals(plain, stray),
                  "tarvik::CreateToolState makes the global Stray, which the tool's own state does not hold");
}

}  // namespace
