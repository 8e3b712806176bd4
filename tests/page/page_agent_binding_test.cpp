/*
 * Drives a PageAgent over a fake window tree and checks how it finds the document window below a
 * given window, asks it for its document and keeps the result across later binds. The fake logs
 * class reads, child steps, pumps and document requests, so the tests can check the path of a
 * search as well as its outcome. Documents count themselves while they exist, which shows whether
 * a replaced or abandoned one was really released. Binding twice, binding to dead windows and
 * binding again from inside a running search are covered too.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "page/FakeWindows.h"
#include "page/PageAgent.h"

namespace velmora::page {
namespace {

using testing::CountedObject;
using testing::FakeWindows;

constexpr const char* kServer = "Internet Explorer_Server";

// A view window (1) with the document window three levels down behind a sibling subtree that holds
// none: 1 -> {10 -> {11 -> {12}}, 20 -> {21 -> {22 server, 23 server}}}.
class BindingTest : public ::testing::Test {
protected:
    // Windows 22 and 23 share the matching class, but only 22 can hand out a document, so a test
    // that expects 22 also shows that the first match ends the search.
    void SetUp() override {
        windows.add(1, 0, "Shell Embedding");
        windows.add(10, 1, "Shell DocObject View");
        windows.add(11, 10, "Static");
        windows.add(12, 11, "Static");
        windows.add(20, 1, "Shell DocObject View");
        windows.add(21, 20, "Container");
        windows.add(22, 21, kServer);
        windows.add(23, 21, kServer);
        // Makes a new object on each request, so a second bind receives a different document and
        // aliveDocuments tells how many still exist.
        windows.windows[22].document = [this] { return std::make_shared<CountedObject>(aliveDocuments); };
    }

    int aliveDocuments = 0;
    FakeWindows windows;
};

TEST_F(BindingTest, FindsTheDocumentWindowDepthFirstInZOrder) {
    PageAgent agent(windows);
    EXPECT_EQ(agent.findDocumentWindow(1), 22);
    // Pre-order: each child's class is read before its own children are searched; the parent is not.
    EXPECT_EQ(windows.classReads, (std::vector<WindowHandle>{10, 11, 12, 20, 21, 22}));
    // One pump after each sibling step: below 11 (after 12), below 10 (after 11), then 10 -> 20.
    EXPECT_EQ(windows.pumps, 3);
}

TEST_F(BindingTest, BindsThroughTheViewWindowAndRecordsIt) {
    PageAgent agent(windows);
    EXPECT_TRUE(agent.bind(1));
    // The handle given to bind is recorded, not the 22 that the search led to.
    EXPECT_EQ(agent.boundWindow(), 1);
    ASSERT_NE(agent.document(), nullptr);
    EXPECT_EQ(windows.documentRequests, std::vector<WindowHandle>{22});
    EXPECT_EQ(windows.lastTimeoutMs, 1000);
}

// bind checks the class of the given window itself before it descends; findDocumentWindow looks at
// descendants only.
TEST_F(BindingTest, TheDocumentWindowItselfIsAskedWithoutSearching) {
    PageAgent agent(windows);
    EXPECT_TRUE(agent.bind(22));
    EXPECT_EQ(windows.childSteps, 0);
    EXPECT_EQ(windows.documentRequests, std::vector<WindowHandle>{22});
}

TEST_F(BindingTest, ClassNameThatDiffersOnlyInLetterCaseIsNotTaken) {
    // A single letter differs from kServer, so 22 is passed over and the search moves on to its
    // sibling 23.
    windows.windows[22].className = "Internet Explorer_server";
    windows.windows[23].document = [this] { return std::make_shared<CountedObject>(aliveDocuments); };
    PageAgent agent(windows);
    EXPECT_EQ(agent.findDocumentWindow(1), 23);

    windows.windows[23].className = "internet explorer_server";
    EXPECT_EQ(agent.findDocumentWindow(1), 0);
    // Neither the class of 22 nor a child of it matches, and no earlier document is held that
    // could make bind succeed.
    EXPECT_FALSE(agent.bind(22));
    EXPECT_TRUE(windows.documentRequests.empty());
}

TEST_F(BindingTest, OnlyPositiveHandlesContinueTheSearch) {
    // A child handle that reads as negative ends the level, like a failed enumeration.
    windows.windows[1].children = {-5, 20};
    PageAgent agent(windows);
    // Window 20 would lead to 22, but it stands behind -5 and is therefore not reached.
    EXPECT_EQ(agent.findDocumentWindow(1), 0);
}

TEST_F(BindingTest, ZeroOrDestroyedHandleFailsAndKeepsTheEarlierBinding) {
    PageAgent agent(windows);
    ASSERT_TRUE(agent.bind(1));
    const ObjectRef held = agent.document();
    windows.add(30, 0, "Shell Embedding");
    windows.windows[30].alive = false;

    // Three kinds of unusable handle: zero, a window that was added but is no longer alive, and
    // one that was never added.
    for (const WindowHandle handle : {0, 30, 999}) {
        SCOPED_TRACE(handle);
        EXPECT_FALSE(agent.bind(handle));
        // These handles are refused before anything is recorded. A live window without a document
        // is different: there boundWindow does change.
        EXPECT_EQ(agent.boundWindow(), 1);
        EXPECT_EQ(agent.document(), held);
    }
    EXPECT_EQ(windows.documentRequests.size(), 1u);
}

TEST_F(BindingTest, TwoBindsHoldExactlyOneReference) {
    PageAgent agent(windows);
    ASSERT_TRUE(agent.bind(1));
    // Held weakly so that the test does not keep the first document alive itself; a strong copy
    // would leave two alive after the second bind.
    const std::weak_ptr<AutomationObject> first = agent.document();
    ASSERT_TRUE(agent.bind(1));
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(aliveDocuments, 1);
    // A count of 1 means that the reference inside the agent is the only one left.
    EXPECT_EQ(agent.document().use_count(), 1);
}

TEST_F(BindingTest, DestructionReleasesTheDocument) {
    {
        PageAgent agent(windows);
        ASSERT_TRUE(agent.bind(1));
        EXPECT_EQ(aliveDocuments, 1);
    }
    EXPECT_EQ(aliveDocuments, 0);
}

TEST_F(BindingTest, BeforeAnyDocumentBindFailsAfterwardsTheEarlierDocumentStays) {
    auto answer = std::move(windows.windows[22].document);
    PageAgent agent(windows);
    EXPECT_FALSE(agent.bind(1));  // the window does not answer yet
    // The window is recorded although bind reported failure.
    EXPECT_EQ(agent.boundWindow(), 1);
    EXPECT_EQ(agent.document(), nullptr);

    windows.windows[22].document = answer;
    ASSERT_TRUE(agent.bind(1));
    const ObjectRef held = agent.document();

    windows.windows[22].document = nullptr;  // hung or failing document request
    // The result tells whether a document is held at the end, not whether this call obtained a new
    // one.
    EXPECT_TRUE(agent.bind(1));
    EXPECT_EQ(agent.document(), held);

    windows.windows[21].children.clear();  // no document window at all
    EXPECT_TRUE(agent.bind(1));
    EXPECT_EQ(agent.document(), held);
    EXPECT_EQ(aliveDocuments, 1);
}

TEST_F(BindingTest, HandlersRunWhileSearchingMayBindThemselves) {
    PageAgent agent(windows);
    bool nested = false;
    // Stands for handlers that run while the search pumps events. The flag lets only the first
    // pump bind again; the remaining pumps of the outer search pass through.
    windows.onPump = [&] {
        if (!nested) {
            nested = true;
            agent.bind(22);
        }
    };
    EXPECT_TRUE(agent.bind(1));
    // Both binds request a document from 22, so one of the two objects must have been released.
    EXPECT_EQ(aliveDocuments, 1);
    // The outer bind recorded its window before searching; the nested one overwrote it.
    EXPECT_EQ(agent.boundWindow(), 22);
}

TEST(WindowClassNameTest, ReadsLikeAFiftyByteBuffer) {
    FakeWindows windows;
    const std::string long60(60, 'x');
    // The zero-byte case passes its length of 5 explicitly, since a string built from the literal
    // alone would already end after Ab.
    struct Case {
        const char* label;
        std::string className;
        bool fails;
        std::string expected;
    } cases[] = {
        {"plain", "Static", false, "Static"},
        {"exactly 49 bytes", std::string(49, 'y'), false, std::string(49, 'y')},
        {"longer than 49 is cut", long60, false, std::string(49, 'x')},
        {"stops at a zero byte", std::string("Ab\0cd", 5), false, "Ab"},
        {"failure gives fifty spaces", "Static", true, std::string(50, ' ')},
    };
    // Each case gets a handle of its own, so the name and failure flag of one window cannot affect
    // the next.
    WindowHandle handle = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        windows.add(handle, 0, c.className);
        windows.windows[handle].classNameFails = c.fails;
        EXPECT_EQ(windowClassName(windows, handle), c.expected);
        ++handle;
    }
    EXPECT_EQ(windowClassName(windows, 77), std::string(50, ' '));  // unknown handle
}

}  // namespace
}  // namespace velmora::page
