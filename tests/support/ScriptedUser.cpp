/*
 * Acts as the user of a GUI test: a 5 ms timer calls tick(), which looks at the controls the form
 * shows, saves a picture and answers at most one of them. Its mouse clicks go through
 * clickOnTop(), which sends them to whatever lies uppermost at that point. runUntil() handles
 * events until a test's condition holds, which also lets the timer tick.
 */
#include "ScriptedUser.h"

#include "engine/ClickableLabel.h"
#include "engine/MainForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport {

ScriptedUser::ScriptedUser(TMainForm *form, const QString &screenPrefix)
    : m_form(form), m_prefix(screenPrefix)
{
    if (m_prefix.isEmpty()) {
        // Null outside a running test, hence the fallback name.
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_prefix = info ? QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') +
                              QString::fromLatin1(info->name())
                        : QStringLiteral("screen");
        m_prefix.replace(QLatin1Char('/'), QLatin1Char('_')); // parameterised names hold '/'
    }
    connect(&m_timer, &QTimer::timeout, this, &ScriptedUser::tick);
    m_timer.start(5);
}

void ScriptedUser::saveScreen(const QString &name)
{
    QDir().mkpath(screensDir());
    // Numbers start at 01 and follow the list of saved names, which grows even when no form is
    // attached.
    const QString file = screensDir() + QStringLiteral("/%1-%2-%3.png")
                                            .arg(m_prefix)
                                            .arg(m_saved.size() + 1, 2, 10, QLatin1Char('0'))
                                            .arg(name);
    if (m_form)
        m_form->grab().save(file);
    m_saved.append(file);
}

// isHidden() looks at the widget's own state, so a control still counts as shown when only an
// ancestor is hidden.
static bool shown(const QWidget *w) { return w && !w->isHidden(); }

void ScriptedUser::tick()
{
    if (!m_form)
        return;
    TMainForm &form = *m_form;
    if (m_hook && m_hook(form))
        return;
    if (shown(form.StartLabel)) {
        saveScreen(QStringLiteral("splash"));
        if (m_splashKey != 0)
            QTest::keyClick(&form, Qt::Key(m_splashKey));
        else
            expectClicked(form.StartLabel);
        return;
    }
    // Answers are used up one per question: with Yes and No given, a third question is left open
    // and the checks below go on.
    if (shown(form.YesButton) && shown(form.NoButton) && m_answered < m_answers.size()) {
        saveScreen(QStringLiteral("question"));
        const bool yes = m_answers.at(m_answered++);
        expectClicked(yes ? form.YesButton : form.NoButton);
        return;
    }
    if (shown(form.ContinueButton)) {
        saveScreen(QStringLiteral("configuration"));
        expectClicked(form.ContinueButton);
        return;
    }
    if (shown(form.CloseButton) && form.installSequenceDone() && !m_closing &&
        m_closeWay != CloseWay::Stay) {
        // Without this flag, later ticks would save and close again for as long as the button
        // stays visible.
        m_closing = true;
        saveScreen(QStringLiteral("finished"));
        if (m_closeWay == CloseWay::CloseBox)
            form.close();
        else
            expectClicked(form.CloseButton);
    }
}

void ScriptedUser::expectClicked(QWidget *widget) {
    // An EXPECT, so a covered control is reported while the test goes on.
    EXPECT_TRUE(clickOnTop(widget))
        << widget->objectName().toStdString() << " " << widget->metaObject()->className()
        << " lies under another control";
}

bool clickOnTop(QWidget *widget, std::optional<QPoint> at) {
    QWidget *window = widget->window();
    const QPoint point = widget->mapTo(window, at.value_or(widget->rect().center()));
    QWidget *top = window->childAt(point);
    // childAt() finds nothing where the bare window lies under the point, so the window itself
    // takes the click.
    if (top == nullptr)
        top = window;
    QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(window, point));
    // A child of the widget counts as the widget, such as a label inside a button.
    return top == widget || widget->isAncestorOf(top);
}

void typeIntoField(QLineEdit *field, const QString &keys) {
    clickOnTop(field, QPoint(1, field->height() / 2));
    QTest::keyClick(field, Qt::Key_Home);
    // The first key typed replaces this selection; with empty keys the old text stays, merely
    // selected.
    QTest::keyClick(field, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClicks(field, keys);
}

void pressOnFocused(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

void typeOnFocused(const QString &keys) { QTest::keyClicks(QApplication::focusWidget(), keys); }

namespace {
constexpr int kStuckMarginMs = 5000;
} // namespace

bool runUntil(const std::function<bool()> &cond, int realTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    // Wakes the blocking processEvents() below every 10 ms, so the condition and the time limit
    // are checked even when nothing else happens.
    wake.start(10);
    // Past the limit this loop has not regained control: the code under test
    // is stuck in a wait of its own. Fail now rather than at ctest's timeout.
    QTimer stuck;
    stuck.setSingleShot(true);
    // Fires only if a nested wait still handles events: with the default limit, 25000 ms after the
    // start. A normal return destroys the timer first.
    QObject::connect(&stuck, &QTimer::timeout, [realTimeoutMs] {
        const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "%s.%s: still inside a wait of the code under test %d ms after "
                             "the limit of %d ms\n",
                     test ? test->test_suite_name() : "?", test ? test->name() : "?",
                     kStuckMarginMs, realTimeoutMs);
        // _Exit() does not promise to flush streams, so the message is pushed out first.
        std::fflush(stderr);
        std::_Exit(1);
    });
    stuck.start(realTimeoutMs + kStuckMarginMs);
    // The condition is tested before the clock, so one that comes true on the last pass still
    // counts.
    while (!cond()) {
        if (timer.elapsed() > realTimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QString screensDir()
{
    return QStringLiteral(PELLWICK_BUILD_DIR) + QStringLiteral("/screens");
}

} // namespace testsupport
