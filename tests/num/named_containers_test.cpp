/*
 * Exercises the named set and the named list, which find elements by a hash of their name,
 * optionally ignoring letter case, and may own what they hold. Instances of a counting type show
 * who deletes what and when: a refused element stays with the caller, and a removal deletes just
 * when the container owns its elements and the call asks for it. The list also keeps an order,
 * which a table of step sequences checks. The last tests cover elements that call back into their
 * list while being destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "num/named_list.h"
#include "num/named_set.h"

namespace {

// Counts its live instances and remembers the order of deletion.
struct Tracked {
    explicit Tracked(int id) : id(id) { ++s_Live; }
    // Virtual, because the containers delete through Tracked* and a derived destructor has to run
    // as well.
    virtual ~Tracked()
    {
        --s_Live;
        s_Deleted.push_back(id);
    }
    int id;
    static int s_Live;
    static std::vector<int> s_Deleted;
};
int Tracked::s_Live = 0;
std::vector<int> Tracked::s_Deleted;

// Resets the shared counters before a test and demands that no instance is left after it.
// Containers local to the test body are gone by the time TearDown runs, so whatever an owning one
// held must have been deleted.
class Named : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tracked::s_Live = 0;
        Tracked::s_Deleted.clear();
    }
    void TearDown() override { EXPECT_EQ(Tracked::s_Live, 0); }
};

// Two different names with one caseless hash (found by a search over
// five-character names).
std::pair<std::string, std::string> Collision()
{
    return {"AS7Y9", "a2h8f"};
}

TEST_F(Named, SetIgnoresLetterCaseAndRefusesTheSameName)
{
    // The first flag makes the set own its elements, the second makes it ignore letter case.
    num::NamedSet<Tracked*> set(true, true);
    Tracked* first = new Tracked(1);
    Tracked* second = new Tracked(2);
    EXPECT_TRUE(set.AddElement("Font", first));
    EXPECT_FALSE(set.AddElement("FONT", second));
    EXPECT_EQ(set.GetElement("font"), first);
    EXPECT_EQ(set.GetElementCount(), 1);
    delete second;  // a refused element stays the caller's
    EXPECT_TRUE(set.AddElement("", new Tracked(3)));
    EXPECT_EQ(set.GetElement("")->id, 3);
}

TEST_F(Named, SetTreatsCollidingNamesAsOne)
{
    const auto names = Collision();
    // These checks guard the test itself: if the hash changed, the pair might no longer collide
    // and the rest would prove nothing.
    ASSERT_EQ(num::HashString(names.first, true), num::HashString(names.second, true));
    ASSERT_NE(num::HashString(names.first, false), num::HashString(names.second, false));
    // The defaults are owning and caseless; the collision below depends on the latter.
    num::NamedSet<Tracked*> set;
    Tracked* first = new Tracked(1);
    // This one can live on the stack because the set refuses it and so does not come to own it.
    Tracked second(2);
    ASSERT_TRUE(set.AddElement(names.first, first));
    EXPECT_FALSE(set.AddElement(names.second, &second));
    EXPECT_EQ(set.GetElement(names.second), first);
    // Names are not compared beyond their hash, so removing the second name deletes the element
    // added under the first.
    set.RemoveElement(names.second, true);
    EXPECT_EQ(set.GetElementCount(), 0);
    EXPECT_EQ(Tracked::s_Deleted, std::vector<int>{1});
}

TEST_F(Named, SetRemovalHonoursOwnershipAndTheDeleteRequest)
{
    num::NamedSet<Tracked*> owning(true, true);
    Tracked* kept = new Tracked(1);
    owning.AddElement("a", kept);
    owning.AddElement("b", new Tracked(2));
    owning.RemoveElement("missing", true);
    EXPECT_EQ(owning.GetElementCount(), 2);
    // Without the delete request the entry goes but the object lives on, and deleting it falls to
    // the caller even though the set is an owning one.
    owning.RemoveElement("a", false);
    EXPECT_EQ(Tracked::s_Live, 2);
    EXPECT_EQ(owning.GetElement("a"), nullptr);
    delete kept;
    // The key is made with the set's own case rule, so "B" finds "b".
    owning.RemoveElementByKey(owning.GetKey("B"), true);
    EXPECT_EQ(Tracked::s_Live, 0);

    num::NamedSet<Tracked*> borrowing(false, true);
    Tracked held(3);
    borrowing.AddElement("h", &held);
    // The request to delete has no effect in a set that does not own; a delete would hit an object
    // on the stack.
    borrowing.RemoveElement("h", true);
    EXPECT_EQ(Tracked::s_Live, 1);
    borrowing.AddElement("h", &held);
    borrowing.ClearSet();
    EXPECT_EQ(Tracked::s_Live, 1);
    EXPECT_EQ(borrowing.GetElementCount(), 0);
}

// The order itself is left open. What must hold is that the index, ForEach and ClearSet agree on
// it, also after a removal.
TEST_F(Named, SetIndexAndForEachShareOneOrder)
{
    num::NamedSet<Tracked*> set;
    EXPECT_EQ(set.GetElementByIndex(0), nullptr);
    for (int i = 0; i < 50; ++i) set.AddElement("item" + std::to_string(i), new Tracked(i));
    set.RemoveElement("item10", true);
    std::vector<int> visited;
    set.ForEach([](Tracked* t, void* user) { static_cast<std::vector<int>*>(user)->push_back(t->id); }, &visited);
    ASSERT_EQ(visited.size(), 49u);
    // The index counts entries without gaps: 50 added and one removed leaves 0..48 valid, and
    // anything outside gives null.
    for (int i = 0; i < set.GetElementCount(); ++i) EXPECT_EQ(set.GetElementByIndex(i)->id, visited[i]);
    EXPECT_EQ(set.GetElementByIndex(-1), nullptr);
    EXPECT_EQ(set.GetElementByIndex(set.GetElementCount()), nullptr);
    EXPECT_EQ(set.GetElement("item11")->id, 11);  // lookups survive the removal

    // Forgets the deletion of item10, so that the record holds just what ClearSet deletes.
    Tracked::s_Deleted.clear();
    set.ClearSet();
    EXPECT_EQ(Tracked::s_Deleted, visited);  // each once, in iteration order
    EXPECT_EQ(set.GetElementCount(), 0);
    EXPECT_TRUE(set.AddElement("again", new Tracked(99)));
}

TEST_F(Named, SetCaseSensitiveKeepsBothNames)
{
    num::NamedSet<Tracked*> set(true, false);
    EXPECT_TRUE(set.AddElement("a", new Tracked(1)));
    EXPECT_TRUE(set.AddElement("A", new Tracked(2)));
    EXPECT_EQ(set.GetElement("A")->id, 2);
}

// Reads the list's entries front to back, so a comparison checks order and content in one go.
std::vector<int> Ids(const num::NamedList<Tracked*>& list)
{
    std::vector<int> ids;
    for (const auto& entry : list.GetList()) ids.push_back(entry.element->id);
    return ids;
}

TEST_F(Named, ListKeepsOrderAndRefusesTakenNames)
{
    num::NamedList<Tracked*> list(true, true);
    EXPECT_TRUE(list.AddElement("b", new Tracked(2)));
    EXPECT_TRUE(list.AddElementFront("a", new Tracked(1)));
    EXPECT_TRUE(list.AddElement("d", new Tracked(4)));
    // The place is looked up caselessly too: "D" finds "d", and 3 lands between 2 and 4.
    EXPECT_TRUE(list.InsertElementBefore("c", new Tracked(3), "D"));
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3, 4}));

    Tracked refused(9);
    // "C" is already taken by "c", so the insertion fails although the place "a" exists.
    EXPECT_FALSE(list.InsertElementBefore("C", &refused, "a"));
    EXPECT_FALSE(list.AddElement("B", &refused));
    EXPECT_FALSE(list.AddElementFront("b", &refused));
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3, 4}));

    // An unknown place is no failure: the element is appended.
    EXPECT_TRUE(list.InsertElementBefore("e", new Tracked(5), "nobody"));
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(Named, ListRenamingMovesToTheBack)
{
    num::NamedList<Tracked*> list;
    list.AddElement("a", new Tracked(1));
    list.AddElement("b", new Tracked(2));
    list.AddElement("c", new Tracked(3));
    // The pointer has to be fetched before the removal, since afterwards the list can no longer
    // find it.
    Tracked* a = list.GetElement("A");
    list.RemoveElement("a", false);
    EXPECT_EQ(Tracked::s_Live, 3);
    EXPECT_FALSE(list.ElementExists("a"));
    list.AddElement("a", a);
    // Coming back under a name counts as a new insertion, so 1 goes from the front to the end.
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 3, 1}));
    list.RemoveElement("missing", true);
    list.RemoveElementByKey(list.GetKey("B"), true);
    EXPECT_EQ(Ids(list), (std::vector<int>{3, 1}));
    Tracked::s_Deleted.clear();
    list.ClearList();
    // ClearList deletes from front to back.
    EXPECT_EQ(Tracked::s_Deleted, (std::vector<int>{3, 1}));
}

// One step on a list: add (last, first, or before a name), take out (the
// element kept, as a widget leaves its parent's list), remove and delete,
// or look a name up. "id" is the element added (0: a null element) or, for
// a lookup, the one expected (0: none).
struct ListStep {
    // TAKE and REMOVE ignore the id; TAKE keeps the element so that a later add with the same id
    // puts the same object back.
    enum Kind { ADD, FRONT, BEFORE, TAKE, REMOVE, FIND } kind;
    std::string name;
    int id;
    // Steps that add nothing count as accepted, so their rows say true.
    bool accepted;       // what an add answers
    std::string before;  // for BEFORE
};

struct ListCase {
    const char* what;
    bool caseInsensitive;
    std::vector<ListStep> steps;
    std::vector<int> order;  // the ids front to back at the end
};

// What finding a child by name must keep of the list: one element a name
// (letter case and hash collisions included), the order of insertion, and
// places and names given up by a removal or a rename.
TEST_F(Named, ListStepsKeepOrderAndNames)
{
    typedef ListStep S;
    const auto collision = Collision();
    // Each case starts from an empty list. In the rename case, for example, taking "a" from 1, 2,
    // 3 leaves 2, 3; adding the same object as "z" gives 2, 3, 1; the freed name "a" then takes a
    // new element 4 at the end.
    const ListCase cases[] = {
        {"another case of a taken name is refused everywhere",
         true,
         {{S::ADD, "a", 1, true, ""},
          {S::ADD, "A", 2, false, ""},
          {S::FRONT, "A", 3, false, ""},
          {S::BEFORE, "a", 4, false, "a"},
          {S::FIND, "A", 1, true, ""}},
         {1}},
        {"a case-sensitive list keeps both cases",
         false,
         {{S::ADD, "a", 1, true, ""}, {S::ADD, "A", 2, true, ""}, {S::FIND, "A", 2, true, ""}, {S::FIND, "a", 1, true, ""}},
         {1, 2}},
        {"two names of one hash are one name",
         true,
         {{S::ADD, collision.first, 1, true, ""},
          {S::ADD, collision.second, 2, false, ""},
          {S::FIND, collision.second, 1, true, ""},
          {S::REMOVE, collision.second, 0, true, ""},
          {S::FIND, collision.first, 0, true, ""},
          {S::ADD, collision.second, 3, true, ""}},
         {3}},
        {"a null element is refused and takes no name",
         true,
         {{S::ADD, "n", 0, false, ""}, {S::ADD, "n", 1, true, ""}, {S::FIND, "N", 1, true, ""}},
         {1}},
        {"a removal from the middle keeps the others' order and lookups",
         true,
         {{S::ADD, "a", 1, true, ""},
          {S::ADD, "b", 2, true, ""},
          {S::ADD, "c", 3, true, ""},
          {S::ADD, "d", 4, true, ""},
          {S::REMOVE, "B", 0, true, ""},
          {S::FIND, "b", 0, true, ""},
          {S::FIND, "c", 3, true, ""},
          {S::FIND, "d", 4, true, ""}},
         {1, 3, 4}},
        {"removing the front and the back",
         true,
         {{S::ADD, "a", 1, true, ""},
          {S::ADD, "b", 2, true, ""},
          {S::ADD, "c", 3, true, ""},
          {S::REMOVE, "a", 0, true, ""},
          {S::REMOVE, "c", 0, true, ""},
          {S::FRONT, "d", 4, true, ""},
          {S::ADD, "e", 5, true, ""}},
         {4, 2, 5}},
        {"a name removed comes back last",
         true,
         {{S::ADD, "a", 1, true, ""},
          {S::ADD, "b", 2, true, ""},
          {S::REMOVE, "a", 0, true, ""},
          {S::ADD, "A", 3, true, ""},
          {S::FIND, "a", 3, true, ""}},
         {2, 3}},
        {"a rename gives up the old name and moves last",
         true,
         {{S::ADD, "a", 1, true, ""},
          {S::ADD, "b", 2, true, ""},
          {S::ADD, "c", 3, true, ""},
          {S::TAKE, "a", 1, true, ""},
          {S::ADD, "z", 1, true, ""},
          {S::FIND, "a", 0, true, ""},
          {S::FIND, "Z", 1, true, ""},
          {S::ADD, "a", 4, true, ""}},
         {2, 3, 1, 4}},
        {"inserted before a name in another case",
         true,
         {{S::ADD, "a", 1, true, ""}, {S::ADD, "b", 2, true, ""}, {S::BEFORE, "c", 3, true, "B"}},
         {1, 3, 2}},
        {"inserted before the front",
         true,
         {{S::ADD, "a", 1, true, ""}, {S::BEFORE, "z", 2, true, "a"}, {S::FRONT, "y", 3, true, ""}},
         {3, 2, 1}},
        {"inserted before a name taken out goes last",
         true,
         {{S::ADD, "a", 1, true, ""},
          {S::ADD, "b", 2, true, ""},
          {S::REMOVE, "a", 0, true, ""},
          {S::BEFORE, "c", 3, true, "a"},
          {S::BEFORE, "d", 4, true, "c"}},
         {2, 4, 3}},
        {"inserted before a name taken out and put back goes before its new place",
         true,
         {{S::ADD, "a", 1, true, ""},
          {S::ADD, "b", 2, true, ""},
          {S::TAKE, "a", 1, true, ""},
          {S::ADD, "a", 1, true, ""},
          {S::BEFORE, "c", 3, true, "a"}},
         {2, 3, 1}},
        {"removing a missing name changes nothing",
         true,
         {{S::ADD, "a", 1, true, ""}, {S::REMOVE, "b", 0, true, ""}, {S::TAKE, "", 0, true, ""}, {S::FIND, "a", 1, true, ""}},
         {1}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared outside the list's block because these elements belong to the test and are
        // deleted after the list has gone.
        std::vector<Tracked*> taken;
        {
            num::NamedList<Tracked*> list(true, c.caseInsensitive);
            for (const ListStep& step : c.steps) {
                SCOPED_TRACE(step.name);
                Tracked* element = nullptr;
                if (step.kind == ListStep::ADD || step.kind == ListStep::FRONT || step.kind == ListStep::BEFORE) {
                    // A taken-out element goes back as itself.
                    for (Tracked*& t : taken) {
                        if (t && t->id == step.id) {
                            element = t;
                            // Clearing the slot hands the element back to the list; otherwise the
                            // loop at the end would delete it a second time.
                            t = nullptr;
                        }
                    }
                    // Id 0 leaves the element null, which the list has to refuse.
                    if (!element && step.id) element = new Tracked(step.id);
                }
                bool accepted = true;
                switch (step.kind) {
                case ListStep::ADD: accepted = list.AddElement(step.name, element); break;
                case ListStep::FRONT: accepted = list.AddElementFront(step.name, element); break;
                case ListStep::BEFORE: accepted = list.InsertElementBefore(step.name, element, step.before); break;
                case ListStep::TAKE:
                    // A missing name stores a null here, which the search above skips and the
                    // final delete ignores.
                    taken.push_back(list.GetElement(step.name));
                    list.RemoveElement(step.name, false);
                    break;
                case ListStep::REMOVE: list.RemoveElement(step.name, true); break;
                case ListStep::FIND: {
                    Tracked* found = list.GetElement(step.name);
                    EXPECT_EQ(found ? found->id : 0, step.id);
                    EXPECT_EQ(list.ElementExists(step.name), step.id != 0);
                    // Looking up by name, by existence and by key must give one answer.
                    EXPECT_EQ(list.GetElementByKey(list.GetKey(step.name)), found);
                    break;
                }
                }
                EXPECT_EQ(accepted, step.accepted);
                if (!accepted) delete element;  // a refused element stays the caller's
            }
            EXPECT_EQ(Ids(list), c.order);
            EXPECT_EQ(list.GetElementCount(), static_cast<int>(c.order.size()));
        }
        for (Tracked* t : taken) delete t;
        // Checked per case, so a leaked element is reported under the case that caused it.
        EXPECT_EQ(Tracked::s_Live, 0);
    }
}

// Deletes itself from nothing, but looks at the list it was in while it goes.
struct Curious : Tracked {
    // The list is held by reference and used in the destructor, so it must outlive the element.
    Curious(int id, const std::string& name, num::NamedList<Tracked*>& list) : Tracked(id), name(name), list(list) {}
    ~Curious() override
    {
        // False only if the list drops the entry before it deletes the element.
        sawItself = list.GetElement(name) == this;
        sawCount = list.GetElementCount();
        // By now the name is gone, so this nested removal must change nothing, even in the middle
        // of the list's own removal or clearing.
        list.RemoveElement(name, false);  // as a widget leaves its container
        sawOthers = list.ElementExists("other");
    }
    std::string name;
    num::NamedList<Tracked*>& list;
    static bool sawItself, sawOthers;
    static int sawCount;
};
bool Curious::sawItself = false;
bool Curious::sawOthers = false;
// -1 is no possible count, so a destructor that did not run would be noticed.
int Curious::sawCount = -1;

TEST_F(Named, ListElementsLeavingFindThemselvesGone)
{
    num::NamedList<Tracked*> list(true, true);
    list.AddElement("first", new Tracked(1));
    list.AddElement("curious", new Curious(2, "curious", list));
    list.AddElement("other", new Tracked(3));
    list.RemoveElement("curious", true);
    EXPECT_FALSE(Curious::sawItself);
    // Three elements less the one being deleted.
    EXPECT_EQ(Curious::sawCount, 2);
    EXPECT_TRUE(Curious::sawOthers);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 3}));

    list.AddElement("curious", new Curious(4, "curious", list));
    // The list holds 1, 3, 4 at this point; the destructor of 4 must find it empty, with "other"
    // gone as well.
    list.ClearList();
    EXPECT_FALSE(Curious::sawItself);
    EXPECT_EQ(Curious::sawCount, 0);
    EXPECT_FALSE(Curious::sawOthers);
    // A cleared name is free again, and the nested removal has left the list usable.
    EXPECT_TRUE(list.AddElement("curious", new Tracked(5)));
    EXPECT_EQ(Ids(list), (std::vector<int>{5}));
}

TEST_F(Named, BorrowingListDeletesNothing)
{
    Tracked a(1), b(2);
    {
        num::NamedList<Tracked*> list(false, true);
        list.AddElement("a", &a);
        list.AddElement("b", &b);
        list.RemoveElement("a", true);
        list.ClearList();
        EXPECT_EQ(list.GetElementCount(), 0);
        // Put back so that the list's destructor also meets an element it must leave alone.
        list.AddElement("b", &b);
    }
    EXPECT_EQ(Tracked::s_Live, 2);
}

}  // namespace
