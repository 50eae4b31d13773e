#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "num/named_list.h"
#include "num/named_set.h"

namespace {

// Counts its live instances and remembers the order of deletion.
struct Tracked {
    explicit Tracked(int id) : id(id) { ++s_Live; }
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
    ASSERT_EQ(num::HashString(names.first, true), num::HashString(names.second, true));
    ASSERT_NE(num::HashString(names.first, false), num::HashString(names.second, false));
    num::NamedSet<Tracked*> set;
    Tracked* first = new Tracked(1);
    Tracked second(2);
    ASSERT_TRUE(set.AddElement(names.first, first));
    EXPECT_FALSE(set.AddElement(names.second, &second));
    EXPECT_EQ(set.GetElement(names.second), first);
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
    owning.RemoveElement("a", false);
    EXPECT_EQ(Tracked::s_Live, 2);
    EXPECT_EQ(owning.GetElement("a"), nullptr);
    delete kept;
    owning.RemoveElementByKey(owning.GetKey("B"), true);
    EXPECT_EQ(Tracked::s_Live, 0);

    num::NamedSet<Tracked*> borrowing(false, true);
    Tracked held(3);
    borrowing.AddElement("h", &held);
    borrowing.RemoveElement("h", true);
    EXPECT_EQ(Tracked::s_Live, 1);
    borrowing.AddElement("h", &held);
    borrowing.ClearSet();
    EXPECT_EQ(Tracked::s_Live, 1);
    EXPECT_EQ(borrowing.GetElementCount(), 0);
}

TEST_F(Named, SetIndexAndForEachShareOneOrder)
{
    num::NamedSet<Tracked*> set;
    EXPECT_EQ(set.GetElementByIndex(0), nullptr);
    for (int i = 0; i < 50; ++i) set.AddElement("item" + std::to_string(i), new Tracked(i));
    set.RemoveElement("item10", true);
    std::vector<int> visited;
    set.ForEach([](Tracked* t, void* user) { static_cast<std::vector<int>*>(user)->push_back(t->id); }, &visited);
    ASSERT_EQ(visited.size(), 49u);
    for (int i = 0; i < set.GetElementCount(); ++i) EXPECT_EQ(set.GetElementByIndex(i)->id, visited[i]);
    EXPECT_EQ(set.GetElementByIndex(-1), nullptr);
    EXPECT_EQ(set.GetElementByIndex(set.GetElementCount()), nullptr);
    EXPECT_EQ(set.GetElement("item11")->id, 11);  // lookups survive the removal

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
    EXPECT_TRUE(list.InsertElementBefore("c", new Tracked(3), "D"));
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3, 4}));

    Tracked refused(9);
    EXPECT_FALSE(list.InsertElementBefore("C", &refused, "a"));
    EXPECT_FALSE(list.AddElement("B", &refused));
    EXPECT_FALSE(list.AddElementFront("b", &refused));
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3, 4}));

    EXPECT_TRUE(list.InsertElementBefore("e", new Tracked(5), "nobody"));
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(Named, ListRenamingMovesToTheBack)
{
    num::NamedList<Tracked*> list;
    list.AddElement("a", new Tracked(1));
    list.AddElement("b", new Tracked(2));
    list.AddElement("c", new Tracked(3));
    Tracked* a = list.GetElement("A");
    list.RemoveElement("a", false);
    EXPECT_EQ(Tracked::s_Live, 3);
    EXPECT_FALSE(list.ElementExists("a"));
    list.AddElement("a", a);
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 3, 1}));
    list.RemoveElement("missing", true);
    list.RemoveElementByKey(list.GetKey("B"), true);
    EXPECT_EQ(Ids(list), (std::vector<int>{3, 1}));
    Tracked::s_Deleted.clear();
    list.ClearList();
    EXPECT_EQ(Tracked::s_Deleted, (std::vector<int>{3, 1}));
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
        list.AddElement("b", &b);
    }
    EXPECT_EQ(Tracked::s_Live, 2);
}

}  // namespace
