/*
 * Runs one table of names and masks through matchesPcMask and compares each answer with the
 * expected one. Names and masks are decoded as UTF-8, so that the table can hold a letter outside
 * ASCII. A row that fails prints its name and mask, and the loop goes on with the rows after it.
 */
#include "platform/core/PcMask.h"

#include <gtest/gtest.h>

TEST(PcMask, matchesAsTheOriginalPlatformsSearch) {
    struct Case {
        const char *name;
        const char *mask;
        bool matches;
    } cases[] = {
        // "*.*" matches every name, with a dot or without.
        {"README", "*.*", true},
        {"a.tap", "*.*", true},
        {".profile", "*.*", true},
        {"a.b.c", "*.*", true},
        // Letters match without regard to case.
        {"Demo.TAP", "*.tap", true},
        {"demo.tap", "DEMO.*", true},
        {"\xc3\x84rger.tap", "\xc3\xa4*.TAP", true},
        {"Installer Full.cfg", "Installer*.cfg", true},
        {"installer full.CFG", "Installer*.cfg", true},
        {"Installer.cfg.bak", "Installer*.cfg", false},
        // A mask ending in ".*" also takes a name without an extension.
        {"demo", "demo.*", true},
        {"demo", "d?mo.*", true},
        {"demo.x", "demo.*", true},
        {"demos", "demo.*", false},
        {"demo", "*.tap", false},
        {"demo.tap.bak", "*.tap", false},
        // Only '*' and '?' are wildcards.
        {"a[1].tap", "a[1].tap", true},
        {"a1.tap", "a[1].tap", false},
        {"ab.tap", "a[b].tap", false},
        {"a+b.tap", "a+b.tap", true},
        {"ab.tap", "a?.tap", true},
        {"a.tap", "a?.tap", false},
        {"abc", "a*c*", true},
        {"abcd", "a*c", false},
        {"aXbXc", "*b*c", true},
        {"x", "", false},
        {"x", "*", true},
    };
    // A mask has to cover the whole name. In "aXbXc" against "*b*c" the stars take "aX" and "X"
    // and the c comes last, while "abcd" against "a*c" leaves the d over.
    for (const Case &c : cases)
        EXPECT_EQ(platform::matchesPcMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)),
                  c.matches)
            << c.name << " against " << c.mask;
}
