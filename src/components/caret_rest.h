#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>

// A text caret blinks while the user works and stays lit once they stop, as the Linux desktops
// do: after restAfterMs without a key, click, wheel or focus change the application's caret flash
// time becomes 0, so every line and text editor stops its blink timer and shows its caret; the
// next such input gives the flash time back. While the caret rests nothing ticks; before that one
// timer runs out per rest period, however much is typed.
class CaretRest final : public QObject
{
public:
    static constexpr int kRestAfterMs = 10000;
    // Watches the application's input from now on (a QGuiApplication must exist).
    explicit CaretRest(int restAfterMs = kRestAfterMs, QObject *parent = nullptr);
    ~CaretRest() override; // a resting caret blinks again
    CaretRest(const CaretRest &) = delete;
    CaretRest &operator=(const CaretRest &) = delete;

    [[nodiscard]] bool isResting() const { return m_resting; }
    // The application's one instance, made on the first call and living as long as it.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void rest();
    void wake();

    int m_restAfterMs;
    QBasicTimer m_timer;
    QElapsedTimer m_sinceInput;
    int m_flashTime = 0; // what resting took away
    bool m_resting = false;
};
