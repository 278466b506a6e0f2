/*
 * Keeps one radio button per item and gives each its list position as its id in an exclusive
 * QButtonGroup, so the checked id is the selected index and is -1 when nothing is checked.
 * Replacing the items replaces the buttons. Geometry is set only while the group is visible, on
 * new items or a resize; whatever changed while it was hidden is caught up by the show event.
 */
#include "engine/RadioGroup.h"

#include <QResizeEvent>

TRadioGroup::TRadioGroup(const QString &caption, QWidget *parent) : QGroupBox(caption, parent)
{
    m_group.setExclusive(true);
    // A change of selection toggles two buttons, one off and one on. Only the one going on is
    // reported, so clearing the selection emits nothing.
    connect(&m_group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            emit itemIndexChanged(id);
    });
}

void TRadioGroup::setItems(const QStringList &items)
{
    // A deleted button leaves its QButtonGroup by itself, so the ids can start at 0 again and no
    // item is selected afterwards.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), this);
        if (isVisible()) // a hidden group shows its buttons with itself
            b->show();
        m_group.addButton(b, i);
        m_buttons.append(b);
    }
    if (isVisible())
        layoutButtons();
}

int TRadioGroup::itemIndex() const { return m_group.checkedId(); }

void TRadioGroup::setItemIndex(int index)
{
    if (index >= 0 && index < m_buttons.size()) {
        m_buttons.at(index)->setChecked(true);
        return;
    }
    // No selection: an exclusive group cannot uncheck its last button directly.
    m_group.setExclusive(false);
    for (QRadioButton *b : std::as_const(m_buttons))
        b->setChecked(false);
    m_group.setExclusive(true);
}

QRadioButton *TRadioGroup::button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void TRadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    if (isVisible())
        layoutButtons();
}

void TRadioGroup::showEvent(QShowEvent *event) {
    QGroupBox::showEvent(event);
    layoutButtons();
}

void TRadioGroup::layoutButtons()
{
    if (m_buttons.isEmpty())
        return;
    const int top = fontMetrics().height() + 4;
    const int available = std::max(0, height() - top - 4);
    // With a height of 100 and a font height of 16, top is 20 and 76 pixels remain: four buttons
    // stand 19 apart and are 19 high, two stand 38 apart and are capped at 24.
    const int step = std::max(1, available / int(m_buttons.size()));
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setGeometry(4, top + i * step, std::max(0, width() - 8), std::min(step, 24));
}
