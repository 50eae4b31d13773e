/*
 * Parses a Markdown reference page for a Lua API into headings, entries and fenced blocks, then
 * checks what it found. ParsePage comes first and makes the one pass over the text; the Check
 * functions read its Page by const reference and return failure messages, so their order does not
 * matter and an empty vector means no failure. Faults in single lines are stored in the Page
 * during parsing: CheckExampleCoverage passes on those of fences, while those of entry headings
 * stay in headingFaults for the caller. CheckArguments also needs the registered C++ forms, whose
 * types it translates into the words a heading uses before comparing.
 */
#include "reference_page.h"

#include <cctype>
#include <sstream>

namespace reference {

namespace {

// Strips spaces, tabs and carriage returns from both ends; text made of nothing else gives "". A
// newline is not stripped, which does not matter for page lines, since std::getline has already
// removed it.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A fence line: up to three spaces, then three or more backticks or tildes.
bool IsFence(const std::string& line, char& mark, size_t& length, std::string& info)
{
    // The loop stops after three spaces, so a fourth is itself taken for the mark and the line is
    // refused.
    size_t at = 0;
    while (at < line.size() && at < 3 && line[at] == ' ') ++at;
    if (at >= line.size() || (line[at] != '`' && line[at] != '~')) return false;
    mark = line[at];
    size_t end = at;
    while (end < line.size() && line[end] == mark) ++end;
    length = end - at;
    if (length < 3) return false;
    // The rest of the line is handed over untrimmed, so callers trim it before they judge it.
    info = line.substr(end);
    return true;
}

bool IsWord(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The end of the identifier starting at `at`, or `at` when none starts there.
size_t IdentifierEnd(const std::string& text, size_t at)
{
    if (at >= text.size() || std::isdigit(static_cast<unsigned char>(text[at])) || !IsWord(text[at])) return at;
    while (at < text.size() && IsWord(text[at])) ++at;
    return at;
}

// `word` stands in `text` as a word of its own.
bool HasWord(const std::string& text, const std::string& word)
{
    // The search resumes one character further on, so a hit inside a longer name does not hide a
    // later one: in "SearchDirs SearchDir" the first hit is followed by "s" and refused, the
    // second is accepted.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool before = at > 0 && IsWord(text[at - 1]);
        const bool after = at + word.size() < text.size() && IsWord(text[at + word.size()]);
        if (!before && !after) return true;
    }
    return false;
}

// One of the four entry forms: "class `Name`", "`Name(...)`",
// "`Class:Method(...)`" or "`Class.name`", then " (tool, game)", " (tool)"
// or " (game)".
bool ReadEntryForm(const std::string& text, Entry& entry)
{
    size_t at = 0;
    if (StartsWith(text, "class `")) {
        // The identifier starts at 7, the length of "class `"; an end of 7 therefore means that no
        // name follows the backtick.
        const size_t end = IdentifierEnd(text, 7);
        if (end == 7 || end >= text.size() || text[end] != '`') return false;
        entry.isClass = true;
        entry.name = "class " + text.substr(7, end - 7);
        at = end + 1;
    } else {
        if (!StartsWith(text, "`")) return false;
        const size_t close = text.find('`', 1);
        if (close == std::string::npos) return false;
        const std::string inside = text.substr(1, close - 1);
        size_t end = IdentifierEnd(inside, 0);
        if (end == 0) return false;
        if (end < inside.size() && (inside[end] == ':' || inside[end] == '.')) {
            const size_t member = IdentifierEnd(inside, end + 1);
            if (member == end + 1) return false;
            // A dotted name must fill the backticks and is complete here. A name with a colon goes
            // on to the call form below, with `end` moved past the method, so it needs its
            // argument list.
            if (inside[end] == '.') {
                if (member != inside.size()) return false;
                entry.name = inside;
                at = close + 1;
            }
            end = member;
        }
        if (entry.name.empty()) {
            if (end >= inside.size() || inside[end] != '(' || inside.back() != ')') return false;
            entry.called = true;
            entry.name = inside.substr(0, end);
            // Leaves out both parentheses. For "Foo:Bar(a, b)", 13 characters with `end` at 7,
            // this takes 13 - 7 - 2 = 4 characters from 8: "a, b".
            entry.arguments = inside.substr(end + 1, inside.size() - end - 2);
            at = close + 1;
        }
    }
    const std::string states = text.substr(at);
    // The state suffix must match to the character, so " (game, tool)" or trailing words make the
    // heading a fault. The two searches below can then rely on one of these three strings.
    if (states != " (tool, game)" && states != " (tool)" && states != " (game)") return false;
    entry.tool = states.find("tool") != std::string::npos;
    entry.game = states.find("game") != std::string::npos;
    return true;
}

// Turns a level 3 heading into an entry of the page or a heading fault. Names are unique without
// regard to arguments, so "`Foo(a)`" and "`Foo(b)`" collide: the first stays and the second is
// reported and dropped. A class is stored as "class Foo" and so does not collide with a function
// Foo.
void ReadEntry(Page& page, const Heading& heading, std::set<std::string>& seen)
{
    const std::string line = "### " + heading.text;
    Entry entry;
    if (!ReadEntryForm(heading.text, entry)) {
        page.headingFaults.push_back(page.Where(heading.line) + "not an entry heading: " + line);
        return;
    }
    entry.line = heading.line;
    entry.heading = line;
    if (!seen.insert(entry.name).second) {
        page.headingFaults.push_back(page.Where(heading.line) + "a second entry for " + entry.name);
        return;
    }
    page.entries.push_back(entry);
}

// An index line: "- [Title](#anchor)", indented for a nested one.
bool ReadIndexLine(const std::string& line, size_t& indent, std::string& title, std::string& anchor)
{
    indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    if (line.compare(indent, 3, "- [") != 0 || line.back() != ')') return false;
    // Looks for the last link opening, so a title may hold brackets of its own. The test below
    // also refuses an empty title.
    const size_t link = line.rfind("](#");
    if (link == std::string::npos || link <= indent + 3) return false;
    title = line.substr(indent + 3, link - indent - 3);
    // For "- [A](#a)", 9 characters with `link` at 4, the anchor is the 9 - 4 - 4 = 1 character
    // from 7, "a". An empty anchor passes here and is left for CheckIndex to compare.
    anchor = line.substr(link + 3, line.size() - link - 4);
    for (char c : anchor)
        if (c == ')' || c == ' ' || c == '\t') return false;
    return true;
}

// Punctuation GitHub drops from an anchor beside ASCII's: the dashes,
// quotes and ellipsis a heading may hold.
bool DroppedOutsideAscii(const std::string& sequence)
{
    // Anchor passes in a whole multi-byte sequence, so these literals must be encoded in the same
    // way as the page, as UTF-8.
    static const std::set<std::string> dropped = {"\u2013", "\u2014", "\u2018", "\u2019", "\u201C",
                                                  "\u201D", "\u2026", "\u00AB", "\u00BB", "\u00B7"};
    return dropped.count(sequence) != 0;
}

// Why a fence that does not run is not run, or what it lacks: "" for one
// marked "lua norun: REASON" or written in another language than Lua.
std::string FenceFault(const std::string& info)
{
    // Expects trimmed info: its first word is the language, so an empty language means that the
    // whole info is empty.
    const std::string language = info.substr(0, info.find_first_of(" \t"));
    std::string lower;
    for (char c : language) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.empty()) {
        return "a fenced block that names no language: a Lua example opens with ```lua tool or ```lua game, "
               "one that cannot run with ```lua norun: REASON";
    }
    if (lower != "lua") return "";
    // Reached by Lua fences that ParsePage did not accept as runnable. It compares the whole line,
    // so an indented "```lua tool" or one with further words ends up here and is reported unless
    // it gives a norun reason. "norun:" with nothing after it is reported too.
    const std::string mark = Trim(info.substr(language.size()));
    if (StartsWith(mark, "norun:") && !Trim(mark.substr(6)).empty()) return "";
    return "a ```lua block that neither runs (```lua tool, ```lua game) nor says why it cannot (```lua norun: REASON)";
}

}  // namespace

// Builds the anchor GitHub gives a heading, before any "-N" for repeats, which ParsePage adds.
// ASCII letters are lowered, spaces become hyphens and other ASCII punctuation goes: "class `Foo`
// (tool, game)" becomes "class-foo-tool-game". Characters outside ASCII are copied with their case
// unchanged, save those DroppedOutsideAscii names.
std::string Anchor(const std::string& headingText)
{
    std::string anchor;
    for (size_t at = 0; at < headingText.size();) {
        const unsigned char c = static_cast<unsigned char>(headingText[at]);
        if (c >= 0x80) {
            // Gathers the continuation bytes, whose top bits are 10, so that a character is kept
            // or dropped as a whole and not cut apart.
            size_t end = at + 1;
            while (end < headingText.size() && (static_cast<unsigned char>(headingText[end]) & 0xC0) == 0x80) ++end;
            const std::string sequence = headingText.substr(at, end - at);
            if (!DroppedOutsideAscii(sequence)) anchor += sequence;
            at = end;
            continue;
        }
        if (std::isalnum(c))
            anchor += static_cast<char>(std::tolower(c));
        else if (c == '-' || c == '_')
            anchor += static_cast<char>(c);
        else if (c == ' ')
            anchor += '-';
        ++at;
    }
    return anchor;
}

// Has the shape GoogleTest looks for when it prints a value, so that a block can be shown by its
// state and line.
void PrintTo(const Block& block, std::ostream* os)
{
    *os << "the ```lua " << block.state << " block at line " << block.line;
}

// Walks the lines once, being either inside a fence or outside it. Inside, lines are gathered as
// text, so a Lua line starting with "#" is not taken for a heading; outside, fences and headings
// are recognised. Line numbers count from 1, so line N is page.lines[N - 1].
Page ParsePage(const std::string& name, const std::string& text)
{
    Page page;
    page.name = name;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) page.lines.push_back(line);

    std::map<std::string, int> anchors;
    std::set<std::string> seen;
    // The block being filled, or null outside a fence. It points either into page.blocks or at
    // `illustration`, which takes the text of fences that do not run.
    Block* open = nullptr;
    Block illustration;
    char openMark = 0;
    size_t openLength = 0;
    for (size_t i = 0; i < page.lines.size(); ++i) {
        const std::string& current = page.lines[i];
        const int number = static_cast<int>(i) + 1;
        char mark;
        size_t length;
        std::string info;
        if (open) {
            // A closing fence has the same mark, is at least as long as the opening one and
            // carries no info. A block opened with four backticks can thus show a line of three,
            // which is kept as text.
            if (IsFence(current, mark, length, info) && mark == openMark && length >= openLength &&
                Trim(info).empty()) {
                open = nullptr;
            } else {
                open->text += current + "\n";
            }
            continue;
        }
        if (IsFence(current, mark, length, info)) {
            openMark = mark;
            openLength = length;
            if (current == "```lua tool" || current == "```lua game") {
                Block block;
                block.line = number;
                // Skips the 7 characters of "```lua ", leaving "tool" or "game", the values the
                // checks compare with.
                block.state = current.substr(7);
                page.blocks.push_back(block);
                // The pointer into the vector stays valid because blocks are appended only while
                // `open` is null. Appending during an open block could move the elements and leave
                // it dangling.
                open = &page.blocks.back();
            } else {
                const std::string fault = FenceFault(Trim(info));
                if (!fault.empty()) page.fenceFaults.push_back(page.Where(number) + fault + ": " + current);
                // Starts afresh for each such fence. Its text is not kept in the page, but its
                // line is needed should the fence stay open to the end.
                illustration = Block();
                illustration.line = number;
                open = &illustration;
            }
            continue;
        }
        size_t hashes = 0;
        while (hashes < current.size() && current[hashes] == '#') ++hashes;
        // A heading needs one to six hashes and then a space, so "#name" and a bare "##" are
        // ordinary text.
        if (hashes == 0 || hashes > 6 || hashes >= current.size() || current[hashes] != ' ') continue;
        Heading heading;
        heading.line = number;
        heading.level = static_cast<int>(hashes);
        heading.text = Trim(current.substr(hashes + 1));
        // A repeated anchor takes the next free "-N" after it, as GitHub counts.
        const std::string base = Anchor(heading.text);
        // The counter belongs to the base, and the loop also steps over anchors that other
        // headings took. Headings "Foo", "Foo", "Foo-1" get "foo", "foo-1" and "foo-1-1", because
        // the second has already used the third one's base.
        heading.anchor = base;
        while (anchors.count(heading.anchor)) heading.anchor = base + "-" + std::to_string(++anchors[base]);
        anchors[heading.anchor] = 0;
        page.headings.push_back(heading);
        if (heading.level == 3) ReadEntry(page, heading, seen);
    }
    // Zero stands for no open fence, which works because lines count from 1. An unclosed fence
    // swallows the rest of the page, so headings after it are not recorded.
    if (open) page.unclosedFence = open->line;
    return page;
}

// Compares the "## Contents" list with the headings that follow it. It collects what should be
// listed and what is, pairs the two by depth and title, then reports wrong anchors, missing items,
// wrong order and classes under the wrong section. Without a Contents section in first place it
// returns that one failure, as there is nothing to compare.
std::vector<std::string> CheckIndex(const Page& page)
{
    std::vector<std::string> failures;
    const Heading* contents = nullptr;
    for (const Heading& heading : page.headings) {
        if (heading.level != 2) continue;
        contents = &heading;
        break;
    }
    if (!contents || contents->text != "Contents") {
        failures.push_back(page.Where(contents ? contents->line : 1) +
                           "the page's first section is not its index, \"## Contents\"" +
                           (contents ? " (it is \"## " + contents->text + "\")" : ""));
        return failures;
    }

    struct Item {
        int line = 0;
        int depth = 0;
        std::string text;
        std::string anchor;
    };
    // What the index should hold, in page order.
    std::vector<Item> expected;
    const Heading* end = nullptr;
    for (const Heading& heading : page.headings) {
        if (heading.line <= contents->line) continue;
        if (heading.level == 2) {
            if (!end) end = &heading;
            expected.push_back({heading.line, 0, heading.text, heading.anchor});
        } else if (heading.level == 3 && StartsWith(heading.text, "class `")) {
            const size_t close = heading.text.find('`', 7);
            if (close == std::string::npos) continue;
            // Keeps the backticks, since the index title is expected to have them: in "class `Foo`
            // (tool)" `close` is 10, and 5 characters from 6 give "`Foo`".
            expected.push_back({heading.line, 1, heading.text.substr(6, close - 5), heading.anchor});
        }
    }
    // What it holds.
    std::vector<Item> listed;
    // The index runs to the line before the next level 2 heading, or to the end of the page when
    // there is none.
    const int last = end ? end->line - 1 : static_cast<int>(page.lines.size());
    for (int number = contents->line + 1; number <= last; ++number) {
        const std::string& line = page.lines[static_cast<size_t>(number) - 1];
        if (Trim(line).empty()) continue;
        size_t indent = 0;
        std::string title;
        std::string anchor;
        // No indent means a section and two to four spaces mean a class. An indent of one, or of
        // five and more, is reported, and the line takes no part in the comparison.
        if (!ReadIndexLine(line, indent, title, anchor) || (indent != 0 && (indent < 2 || indent > 4))) {
            failures.push_back(page.Where(number) + "the index holds a line that is not one of its entries: " + line);
            continue;
        }
        listed.push_back({number, indent == 0 ? 0 : 1, title, anchor});
    }

    auto describe = [](const Item& it) {
        return std::string(it.depth == 0 ? "section \"" : "class ") + it.text + (it.depth == 0 ? "\"" : "");
    };
    auto same = [](const Item& a, const Item& b) { return a.depth == b.depth && a.text == b.text; };
    // Marks headings already paired, so that equal titles are matched one to one in page order and
    // a surplus listing is seen as a repeat.
    std::vector<bool> found(expected.size(), false);
    // For each listed item, the item of the page it names, or none.
    std::vector<size_t> named(listed.size(), expected.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        const Item& it = listed[i];
        size_t at = 0;
        while (at < expected.size() && (found[at] || !same(expected[at], it))) ++at;
        if (at == expected.size()) {
            bool again = false;
            // Within this loop `page` is an Item that hides the parameter; the page.Where call
            // after it uses the Page again. A match here means that the headings with this title
            // were all paired before.
            for (const Item& page : expected) again = again || same(page, it);
            failures.push_back(page.Where(it.line) + "the index lists " + describe(it) +
                               (again               ? " a second time"
                                : it.depth == 0     ? ", which is not a section of the page"
                                                    : ", which is not a class of the page"));
            continue;
        }
        found[at] = true;
        named[i] = at;
        if (it.anchor != expected[at].anchor) {
            failures.push_back(page.Where(it.line) + "the index links " + describe(it) + " to #" + it.anchor +
                               ", not to its heading's anchor #" + expected[at].anchor + " (line " +
                               std::to_string(expected[at].line) + ")");
        }
    }
    for (size_t at = 0; at < expected.size(); ++at) {
        if (!found[at]) {
            failures.push_back(page.Where(contents->line) + "the index does not list " + describe(expected[at]) +
                               " (line " + std::to_string(expected[at].line) + ")");
        }
    }
    // Each item the page holds follows, in the index, the one before it on
    // the page; a class stands under the section holding it.
    const Item* previous = nullptr;
    size_t previousAt = 0;
    const Item* section = nullptr;
    for (size_t i = 0; i < listed.size(); ++i) {
        const Item& it = listed[i];
        // Set even for a section the page does not have, so classes listed below it are judged as
        // standing under it. The order check, in contrast, passes over unpaired items.
        if (it.depth == 0) section = &it;
        const size_t at = named[i];
        if (at == expected.size()) continue;
        // Compares with the paired item just before, not with the furthest so far. If the page has
        // A, B, C and the index lists C, A, B, then A is reported after C, but B is not, since it
        // follows A.
        if (previous && at < previousAt) {
            failures.push_back(page.Where(it.line) + "the index lists " + describe(it) + " after " +
                               describe(*previous) + ", out of the page's order");
        }
        previous = &it;
        previousAt = at;
        if (it.depth != 1) continue;
        // Walks back to the section that holds the class on the page. If a class comes before any
        // section, the walk ends at index 0 on a class, and the test below passes it over.
        size_t holder = at;
        while (holder > 0 && expected[holder].depth != 0) --holder;
        if (expected[holder].depth == 0 && (!section || section->text != expected[holder].text)) {
            failures.push_back(page.Where(it.line) + "the index lists " + describe(it) + " under " +
                               (section ? describe(*section) : std::string("no section")) + ", not under " +
                               describe(expected[holder]));
        }
    }
    return failures;
}

// Requires a runnable block in every class and in every section holding level 3 headings, and a
// build script section with its expected calls. Fence faults found during parsing are reported
// first.
std::vector<std::string> CheckExampleCoverage(const Page& page)
{
    std::vector<std::string> failures;
    if (page.unclosedFence) {
        failures.push_back(page.Where(page.unclosedFence) + "a fenced block that is never closed");
    }
    failures.insert(failures.end(), page.fenceFaults.begin(), page.fenceFaults.end());
    // Counts blocks strictly between two lines; an empty state counts both kinds.
    auto blocksIn = [&page](int from, int to, const std::string& state) {
        int count = 0;
        for (const Block& block : page.blocks)
            if (block.line > from && block.line < to && (state.empty() || block.state == state)) ++count;
        return count;
    };
    // One past the last line, so that the strict comparison in blocksIn still takes in a block on
    // that line.
    const int pageEnd = static_cast<int>(page.lines.size()) + 1;
    bool buildScript = false;
    for (size_t i = 0; i < page.headings.size(); ++i) {
        const Heading& heading = page.headings[i];
        const bool isClass = heading.level == 3 && StartsWith(heading.text, "class `");
        if (heading.level != 2 && !isClass) continue;
        int end = pageEnd;
        bool entries = false;
        for (size_t j = i + 1; j < page.headings.size(); ++j) {
            const Heading& next = page.headings[j];
            // A class ends at the next class or at a heading of level 2 or 1, so the level 3
            // entries of its methods belong to it. A section runs on across its classes, so an
            // example under a class also serves the section.
            if (next.level <= 2 || (isClass && next.level == 3 && StartsWith(next.text, "class `"))) {
                end = next.line;
                break;
            }
            if (next.level == 3) entries = true;
        }
        if (isClass) {
            if (!blocksIn(heading.line, end, "")) {
                failures.push_back(page.Where(heading.line) + "no runnable example (```lua tool or ```lua game) for " +
                                   heading.text);
            }
            continue;
        }
        if (entries && !blocksIn(heading.line, end, "")) {
            failures.push_back(page.Where(heading.line) + "no runnable example (```lua tool or ```lua game) in " +
                               "the section \"" + heading.text + "\", which holds entries");
        }
        if (heading.text != "A whole build script") continue;
        // Set before the block is looked for, so a section without a tool block gets that message
        // and not also the one about a missing section.
        buildScript = true;
        if (!blocksIn(heading.line, end, "tool")) {
            failures.push_back(page.Where(heading.line) + "the section \"A whole build script\" holds no ```lua tool block");
            continue;
        }
        // It shows a whole build: an archive packed and read back, a folder
        // scanned, a table written.
        for (const Block& block : page.blocks) {
            if (block.line <= heading.line || block.line >= end || block.state != "tool") continue;
            // The calls are looked for in each tool block of the section separately; two blocks
            // that share them out would both be reported.
            for (const char* call : {"CreateArchive", "SearchDir", "LuaDumpFile"}) {
                if (!HasWord(block.text, call)) {
                    failures.push_back(page.Where(block.line) + "the whole build script does not call " + call);
                }
            }
        }
    }
    if (!buildScript) failures.push_back(page.Where(1) + "the page has no section \"## A whole build script\"");
    return failures;
}

// Requires each function, method or field to appear in a block that runs in a state its heading
// names. For an entry with both states, one block in either is enough. The match is by whole word
// in the block's text; the Lua is not parsed.
std::vector<std::string> CheckEntriesNamed(const Page& page)
{
    std::vector<std::string> failures;
    for (const Entry& entry : page.entries) {
        if (entry.isClass) continue;
        const size_t separator = entry.name.find_first_of(":.");
        // Methods and fields are sought by the part after the separator, as a script calls them on
        // an object: "Foo:Bar" is looked for as "Bar".
        const std::string word = separator == std::string::npos ? entry.name : entry.name.substr(separator + 1);
        bool named = false;
        for (const Block& block : page.blocks) {
            const bool inState = block.state == "tool" ? entry.tool : entry.game;
            named = named || (inState && HasWord(block.text, word));
        }
        if (!named) {
            failures.push_back(page.Where(entry.line) + entry.heading + ": named in no runnable block of " +
                               (entry.tool && entry.game ? "either state" : entry.tool ? "the tool" : "the game"));
        }
    }
    return failures;
}

namespace {

// Splits at the commas outside brackets.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> parts;
    // Blank text gives an empty list, so "Foo()" has no arguments and not one empty one. A
    // trailing comma does yield an empty last part, which CheckArguments refuses as an argument.
    if (Trim(text).empty()) return parts;
    int depth = 0;
    std::string part;
    for (char c : text) {
        if (c == '(' || c == '[' || c == '<') ++depth;
        if (c == ')' || c == ']' || c == '>') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(Trim(part));
            part.clear();
            continue;
        }
        part += c;
    }
    parts.push_back(Trim(part));
    return parts;
}

// The word a heading writes for the Lua arguments a C++ parameter takes;
// "" for one that takes none (luabind hands lua_State* over itself).
std::string KindOf(std::string type)
{
    if (type == "lua_State*") return "";
    // Must come before the stripping below, which would reduce "char const*" to "char" and so call
    // a string a number.
    if (type == "char const*" || type == "char*" || type == "char const* const") return "string";
    // Repeats until a pass removes nothing, as qualifiers can be stacked: "std::string const&"
    // loses "&", then " const", and leaves "std::string".
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const char* suffix : {"&", "*", " const"}) {
            if (EndsWith(type, suffix)) {
                type.resize(type.size() - std::string(suffix).size());
                stripped = true;
            }
        }
    }
    static const std::set<std::string> integers = {
        "char",          "unsigned char", "short",     "unsigned short",     "int", "unsigned int",
        "long",          "unsigned long", "long long", "unsigned long long",
    };
    if (integers.count(type)) return "number";
    if (type == "std::string") return "string";
    if (type == "bool") return "bool";
    if (type == "luabind::object" || type == "luabind::argument" || type == "table") return "any";
    // A type luabind has no name for: float and double, and the enums, which
    // luabind takes as numbers; anything else it cannot take from Lua.
    if (StartsWith(type, "custom [") && EndsWith(type, "]")) {
        const std::string inner = type.substr(8, type.size() - 9);
        // Library and template types come back whole. They still count as an argument, but match
        // no word a heading can write. Others, such as "custom [float]", become "number".
        if (inner.find("std::") != std::string::npos || inner.find('<') != std::string::npos) return type;
        return "number";
    }
    return type;
}

// The kinds of the Lua arguments of a form; false when it is not luabind's
// "<result> <name>(<types>)".
bool FormKinds(const std::string& form, const std::string& name, bool method, std::vector<std::string>& kinds)
{
    // The space before the name keeps a longer name with the same ending from matching. It and the
    // parenthesis make up the 2 added below: in "void Add(int)" `open` is 4 and the types start at
    // 4 + 3 + 2 = 9.
    const size_t open = form.find(" " + name + "(");
    const size_t close = form.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    const size_t from = open + name.size() + 2;
    bool self = method;
    for (const std::string& type : SplitList(form.substr(from, close - from))) {
        const std::string kind = KindOf(type);
        if (kind.empty()) continue;
        // A method's first parameter is the object it is called on, which the heading does not
        // list. Parameters without a kind are skipped before this, so a leading lua_State* is not
        // mistaken for the object.
        if (self) {
            self = false;
            continue;
        }
        kinds.push_back(kind);
    }
    return true;
}

// Tells whether the type written in a heading may stand for a parameter's kind. An untyped
// argument, "table" and "function" fit just a parameter of kind "any". Other words must be equal,
// except that "Widget" also covers a kind whose lineage contains it.
bool Fits(const std::string& written, const std::string& kind, const Signatures& signatures)
{
    if (written.empty() || written == "table" || written == "function" || written == "any") return kind == "any";
    if (written == kind) return true;
    if (written != "Widget") return false;
    const auto lineage = signatures.lineage.find(kind);
    return lineage != signatures.lineage.end() && lineage->second.count("Widget") != 0;
}

}  // namespace

std::vector<std::string> SplitArguments(const std::string& text) { return SplitList(text); }

bool IsIdentifier(const std::string& text)
{
    return !text.empty() && IdentifierEnd(text, 0) == text.size();
}

// Shows a C++ form in the words of a heading, for failure messages: the method form "void
// Add(Box&,int,char const*)" of Add becomes "(number, string)". A form that cannot be read gives
// "(unread)".
std::string DescribeForm(const std::string& form, const std::string& name, bool method)
{
    std::vector<std::string> kinds;
    if (!FormKinds(form, name, method, kinds)) return "(unread)";
    std::string text = "(";
    for (size_t i = 0; i < kinds.size(); ++i) text += (i ? ", " : "") + kinds[i];
    return text + ")";
}

// Checks that the arguments in a call heading fit at least one registered overload in each state
// the heading names. A null Signatures leaves its state out. The result holds at most one message
// per entry, with the registered forms so that the heading can be corrected from it.
std::vector<std::string> CheckArguments(const Page& page, const Signatures* tool, const Signatures* game)
{
    std::vector<std::string> failures;
    for (const Entry& entry : page.entries) {
        if (!entry.called) continue;
        const size_t colon = entry.name.find(':');
        const bool method = colon != std::string::npos;
        const std::string bare = method ? entry.name.substr(colon + 1) : entry.name;

        // The states the heading names that register the name with forms:
        // a name registered nowhere is the names check's to report.
        struct Checked {
            std::string state;
            const Signatures* signatures;
            const Callable* callable;
        };
        std::vector<Checked> checked;
        for (const Checked& candidate : {Checked{"tool", entry.tool ? tool : nullptr, nullptr},
                                         Checked{"game", entry.game ? game : nullptr, nullptr}}) {
            if (!candidate.signatures) continue;
            // Looks up the full name, such as "Foo:Bar", while the forms themselves are searched
            // for the bare "Bar".
            const auto found = candidate.signatures->callables.find(entry.name);
            if (found == candidate.signatures->callables.end() || found->second.forms.empty()) continue;
            checked.push_back({candidate.state, candidate.signatures, &found->second});
        }
        if (checked.empty()) continue;

        std::vector<std::string> written;
        std::string fault;
        for (const std::string& part : SplitList(entry.arguments)) {
            // Splits "width: number" into "width" and "number". Without ": " the whole part is the
            // name and the type stays empty, which Fits treats as untyped.
            const size_t typed = part.find(": ");
            const std::string name = part.substr(0, typed);
            const std::string type = typed == std::string::npos ? "" : part.substr(typed + 2);
            if (!IsIdentifier(name) || (typed != std::string::npos && !IsIdentifier(type))) {
                fault = "\"" + part + "\" is not an argument of the form `name` or `name: type`";
                break;
            }
            written.push_back(type);
        }

        // Each state's forms, and whether one fits; states with the same
        // forms are named together.
        std::vector<std::pair<std::string, std::vector<std::string>>> misfits;
        for (const Checked& state : checked) {
            bool fits = false;
            for (const std::string& form : state.callable->forms) {
                std::vector<std::string> kinds;
                // With a malformed argument `written` is incomplete, so no form is tried and each
                // checked state counts as a misfit; the message then gives the fault instead of
                // the mismatch.
                if (!fault.empty() || !FormKinds(form, bare, method, kinds) || kinds.size() != written.size())
                    continue;
                bool all = true;
                for (size_t i = 0; i < kinds.size() && all; ++i) all = Fits(written[i], kinds[i], *state.signatures);
                fits = fits || all;
            }
            if (fits) continue;
            // Comparing with the last group is enough, as there are at most two states; equal
            // forms are then reported once, as "tool, game".
            if (!misfits.empty() && misfits.back().second == state.callable->forms)
                misfits.back().first += ", " + state.state;
            else
                misfits.push_back({state.state, state.callable->forms});
        }
        if (misfits.empty()) continue;
        std::string message = page.Where(entry.line) + entry.heading + ": ";
        message += fault.empty() ? "its arguments fit no registered form;" : fault + ";";
        for (const auto& misfit : misfits) {
            message += " registered in " + misfit.first + ":";
            for (size_t i = 0; i < misfit.second.size(); ++i) {
                message += (i ? " |" : "") + std::string(" ") + misfit.second[i] + " = " +
                           DescribeForm(misfit.second[i], bare, method);
            }
            message += ";";
        }
        // Drops the semicolon that the loop put after the last group; there is at least one, since
        // an empty `misfits` was passed over above.
        message.pop_back();
        failures.push_back(message);
    }
    return failures;
}

}  // namespace reference
