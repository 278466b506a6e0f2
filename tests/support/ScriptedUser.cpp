#include "ScriptedUser.h"

#include "engine/ClickableLabel.h"
#include "engine/MainForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace testsupport {

ScriptedUser::ScriptedUser(TMainForm *form, const QString &screenPrefix)
    : m_form(form), m_prefix(screenPrefix)
{
    if (m_prefix.isEmpty()) {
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
    const QString file = screensDir() + QStringLiteral("/%1-%2-%3.png")
                                            .arg(m_prefix)
                                            .arg(m_saved.size() + 1, 2, 10, QLatin1Char('0'))
                                            .arg(name);
    if (m_form)
        m_form->grab().save(file);
    m_saved.append(file);
}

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
            QTest::mouseClick(form.StartLabel, Qt::LeftButton);
        return;
    }
    if (shown(form.YesButton) && shown(form.NoButton) && m_answered < m_answers.size()) {
        saveScreen(QStringLiteral("question"));
        const bool yes = m_answers.at(m_answered++);
        (yes ? form.YesButton : form.NoButton)->click();
        return;
    }
    if (shown(form.ContinueButton)) {
        saveScreen(QStringLiteral("configuration"));
        form.ContinueButton->click();
        return;
    }
    if (shown(form.CloseButton) && form.installSequenceDone() && !m_closing &&
        m_closeWay != CloseWay::Stay) {
        m_closing = true;
        saveScreen(QStringLiteral("finished"));
        if (m_closeWay == CloseWay::CloseBox)
            form.close();
        else
            form.CloseButton->click();
    }
}

bool runUntil(const std::function<bool()> &cond, int realTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(10);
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
