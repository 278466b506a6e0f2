#pragma once

#include <QLineEdit>

// A field of a fixed number of positions, each taking a digit, '+' or '-' or
// left blank. Unlike an input mask, it keeps the blanks where they stand, so
// "  1" reads back as "  1".
class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    TMaskEdit(int positions, const QString &text, QWidget *parent);
};
