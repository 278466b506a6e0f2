#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QList>
#include <QRadioButton>
#include <QStringList>

// A captioned group of radio buttons with an item list and a selected index
// (-1 when nothing is selected), laid out top to bottom inside the group. A
// hidden group lays its buttons out when it is shown: the layout measures the
// group's font, which loads the font.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(const QString &caption, QWidget *parent = nullptr);

    void setItems(const QStringList &items);
    QStringList items() const { return m_items; }
    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton *button(int index) const;

signals:
    void itemIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layoutButtons();

    QStringList m_items;
    QList<QRadioButton *> m_buttons;
    QButtonGroup m_group;
};
