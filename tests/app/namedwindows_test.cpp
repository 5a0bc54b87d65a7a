#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <QObject>

#include "app/namedwindows.h"
#include "support/polluntil.h"

TEST(NamedWindows, MainWindowIsFoundUnderBothNames)
{
    CNamedWindowRegistry registry;
    QObject frame;
    EXPECT_EQ(registry.LookupNamedWindow("m_pCMainFrame", 0, ""), nullptr);
    EXPECT_EQ(registry.RegisterNamedWindow("m_pMainWnd", &frame, 0, ""), 0);
    // Registering the frame again with a class name is accepted and also returns 0; it stays
    // reachable under both names.
    EXPECT_EQ(registry.RegisterNamedWindow("m_pMainWnd", &frame, 0, "CMainFrame"), 0);
    EXPECT_EQ(registry.LookupNamedWindow("m_pCMainFrame", 0, ""), &frame);
    EXPECT_EQ(registry.LookupNamedWindow("m_pMainWnd", 0, ""), &frame);
    // The frame is the main window, not a list entry.
    EXPECT_EQ(registry.LookupNamedWindow("m_pWnd", 0, "CMainFrame"), nullptr);
    EXPECT_EQ(registry.HighestWindowIndex("m_pWnd", ""), 0);
}

TEST(NamedWindows, ViewsAreNumberedWithinTheirClass)
{
    CNamedWindowRegistry registry;
    QObject first, second, replacement;
    // Index 0 asks for the next free number, so the two views get 1 and 2. In a lookup, 0 means
    // the first entry in the list.
    EXPECT_EQ(registry.RegisterNamedWindow("m_pWnd", &first, 0, "CChildView"), 1);
    EXPECT_EQ(registry.RegisterNamedWindow("m_pWnd", &second, 0, "CChildView"), 2);
    EXPECT_EQ(registry.LookupNamedWindow("m_pWnd", 0, "CChildView"), &first);
    EXPECT_EQ(registry.LookupNamedWindow("m_pWnd", 2, "CChildView"), &second);
    EXPECT_EQ(registry.LookupNamedWindow("m_pWnd", 3, "CChildView"), nullptr);

    // An explicit index replaces the window of that class and index and goes to the end.
    EXPECT_EQ(registry.RegisterNamedWindow("m_pWnd", &replacement, 1, "CChildView"), 1);
    EXPECT_EQ(registry.LookupNamedWindow("m_pWnd", 1, "CChildView"), &replacement);
    // The list now holds second (2), then replacement (1), so index 0 finds second although its
    // number is higher.
    EXPECT_EQ(registry.LookupNamedWindow("m_pWnd", 0, "CChildView"), &second);
}

TEST(NamedWindows, OtherNamesAreNeitherStoredNorFound)
{
    CNamedWindowRegistry registry;
    QObject window;
    // "m_pCMainFrame" works for lookups only: registering under it is refused and leaves nothing
    // behind.
    EXPECT_EQ(registry.RegisterNamedWindow("m_pCMainFrame", &window, 0, ""), -1);
    EXPECT_EQ(registry.RegisterNamedWindow("other", &window, 0, "CChildView"), -1);
    EXPECT_EQ(registry.LookupNamedWindow("m_pCMainFrame", 0, ""), nullptr);
    EXPECT_EQ(registry.LookupNamedWindow("other", 0, "CChildView"), nullptr);
    EXPECT_FALSE(registry.UnregisterNamedWindow("other", 1, "CChildView"));
}

// The joystick's, a playback's and the network's threads look the windows up
// at any moment, while the frame takes itself away as it goes, the views come
// and go and the registry is emptied at exit. Every lookup finds a window of
// what it asked for, or none.
TEST(NamedWindows, LookupsFromOtherThreadsWhileTheWindowsComeAndGo)
{
    CNamedWindowRegistry registry;
    QObject frame;
    std::vector<std::unique_ptr<QObject>> views;
    std::vector<std::unique_ptr<QObject>> others;
    for (int n = 0; n < 8; ++n) {
        views.push_back(std::make_unique<QObject>());
        others.push_back(std::make_unique<QObject>());
    }
    const auto isView = [&](const QObject* window) {
        return std::any_of(views.begin(), views.end(), [window](const auto& view) { return view.get() == window; });
    };

    std::atomic<bool> bStop{false};
    std::atomic<int> nWrong{0};
    std::atomic<long> nLookups{0};
    const auto lookUp = [&] {
        while (!bStop.load()) {
            const QObject* main = registry.LookupNamedWindow("m_pCMainFrame", 0, "");
            const QObject* view = registry.LookupNamedWindow("m_pWnd", 0, "CChildView");
            const QObject* second = registry.LookupNamedWindow("m_pWnd", 2, "CChildView");
            if ((main && main != &frame) || (view && !isView(view)) || (second && !isView(second)))
                nWrong.fetch_add(1);
            nLookups.fetch_add(1);
        }
    };
    std::vector<std::thread> workers;
    for (int n = 0; n < 3; ++n)
        workers.emplace_back(lookUp);

    for (int round = 0; round < 300; ++round) {
        const long before = nLookups.load();
        registry.RegisterNamedWindow("m_pMainWnd", &frame, 0, "");
        for (std::size_t n = 0; n < views.size(); ++n) {
            registry.RegisterNamedWindow("m_pWnd", views[n].get(), 0, "CChildView");
            registry.RegisterNamedWindow("m_pWnd", others[n].get(), 0, "CView2");
        }
        // An explicit index replaces the view and moves it to the end.
        registry.RegisterNamedWindow("m_pWnd", views[0].get(), 1, "CChildView");
        for (int index = 1; index <= 4; ++index)
            registry.UnregisterNamedWindow("m_pWnd", index, "CChildView");
        registry.ClearMainWindow(&frame);
        ASSERT_TRUE(PollUntil([&] { return nLookups.load() > before + 3; }));
        registry.Clear();
    }
    bStop.store(true);
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(nWrong.load(), 0);
}
