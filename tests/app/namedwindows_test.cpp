/*
 * Checks how the registry stores windows by name, class and index, and what its return values
 * mean. The main window has a single place of its own with index 0, views are numbered from 1
 * within their class, and names it does not accept give -1. Each test uses a fresh registry, so
 * numbering starts over.
 */
#include <gtest/gtest.h>

#include <QObject>

#include "app/namedwindows.h"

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
