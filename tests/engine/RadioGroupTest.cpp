#include "engine/RadioGroup.h"
#include "tests/support/ScriptedUser.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Items given while the group is hidden (as every group of the window is when
// it is made) or while it is shown: once shown, each button is where a click
// reaches it, below the caption and below the one before, and the click
// selects its item.
TEST(RadioGroup, items_shownWithTheGroup_areLaidOutAndClickable) {
    const QStringList items{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
    for (const bool itemsWhileShown : {false, true}) {
        SCOPED_TRACE(itemsWhileShown ? "items given while shown" : "items given while hidden");
        QWidget window;
        window.resize(400, 200);
        auto *group = new TRadioGroup(QStringLiteral(" Choice "), &window);
        group->setGeometry(10, 10, 300, 120);
        if (itemsWhileShown) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        group->setItems(items);
        if (!itemsWhileShown) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        int previousTop = group->fontMetrics().height();
        for (int i = 0; i < int(items.size()); ++i) {
            QRadioButton *button = group->button(i);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible());
            EXPECT_GE(button->y(), previousTop) << items.at(i).toStdString();
            previousTop = button->y() + 1;
            // On its round mark, at the left.
            EXPECT_TRUE(testsupport::clickOnTop(button, QPoint(8, button->height() / 2)))
                << items.at(i).toStdString();
            EXPECT_EQ(group->itemIndex(), i);
        }
    }
}

} // namespace
