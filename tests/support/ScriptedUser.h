#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class QLineEdit;
class QWidget;
class TMainForm;

namespace testsupport {

// A user who watches the window and answers what it shows: clicks the start
// label of a splash, Continue on a configuration screen, Yes or No on a
// question (in the order given), and, when asked to, closes the window once
// the run is over. It acts from a timer, so it answers inside the engine's waits.
// Every screen it acts on is saved as a picture in the build folder.
class ScriptedUser : public QObject {
    Q_OBJECT
public:
    enum class CloseWay { Stay, CloseBox, CloseButton };

    explicit ScriptedUser(TMainForm *form = nullptr, const QString &screenPrefix = QString());
    // The window to watch (none: the user waits).
    void attach(TMainForm *form) { m_form = form; }
    // No more ticks of its own: they would wake the event loop.
    void stop() { m_timer.stop(); }

    void answerQuestions(const QList<bool> &answers) { m_answers = answers; }
    void closeWhenFinished(CloseWay way) { m_closeWay = way; }
    void setSplashKey(int qtKey) { m_splashKey = qtKey; }
    // Called on every tick before the user's own actions; return true to skip them.
    void setHook(std::function<bool(TMainForm &)> hook) { m_hook = std::move(hook); }

    int questionsAnswered() const { return m_answered; }
    QStringList screensSaved() const { return m_saved; }

    // Saves the window as "<prefix>-<n>-<name>.png" under the build's screens/ folder.
    void saveScreen(const QString &name);

private:
    void tick();
    // Clicks the widget as a user would; a failure of the test when another control lies on it.
    void expectClicked(QWidget *widget);

    TMainForm *m_form;
    QString m_prefix;
    QTimer m_timer;
    QList<bool> m_answers;
    int m_answered = 0;
    CloseWay m_closeWay = CloseWay::Stay;
    int m_splashKey = 0;
    bool m_closing = false;
    std::function<bool(TMainForm &)> m_hook;
    QStringList m_saved;
};

// A click of the left button on the widget, at a point of it (its centre when
// none), landing on whatever control lies on top there, as a user's click does.
// Returns whether the widget (or a control inside it) was on top.
bool clickOnTop(QWidget *widget, std::optional<QPoint> at = std::nullopt);

// Selects the whole of a field with a click into it, Home and Shift+End, and
// types the keys over it: what a user does to replace a field's value.
void typeIntoField(QLineEdit *field, const QString &keys);

// A key pressed, or keys typed, on whatever widget has the keyboard focus, as
// a user's keyboard reaches it.
void pressOnFocused(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
void typeOnFocused(const QString &keys);

// Handles events until cond() is true or realTimeoutMs of real time have passed.
// Should a wait of the code under test keep the events from returning here, the
// test program ends with code 1 a few seconds past the limit.
bool runUntil(const std::function<bool()> &cond, int realTimeoutMs = 20000);

// The folder GUI tests save their screens in.
QString screensDir();

} // namespace testsupport
