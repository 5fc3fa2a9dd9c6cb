#pragma once

#include "platform/appearance/color_scheme.h"

#include <QPointer>

// A colour scheme driven by tests: set() announces a desktop change at once; writes succeed
// unless refused with refuseWrites(), and are counted.
class FakeColorScheme final : public ColorScheme
{
    Q_OBJECT
public:
    [[nodiscard]] ColorSchemePreference preference() const override { return m_preference; }
    [[nodiscard]] bool canChange() const override { return m_canChange; }
    void start() override { ++m_starts; }
    void setPreference(
        ColorSchemePreference preference, QObject *context, std::function<void(Result<>)> done = {}) override
    {
        ++m_writes;
        QPointer<QObject> guard(context);
        const auto finish = [&](Result<> result) {
            if (done && guard)
                done(std::move(result));
        };
        if (!m_canChange || !m_refusal.isEmpty()) {
            finish(Result<>::failure(m_canChange ? m_refusal : QStringLiteral("no desktop colour-scheme setting")));
            return;
        }
        set(preference);
        finish(Result<>::success());
    }
    [[nodiscard]] QString description() const override { return QStringLiteral("a test colour scheme"); }

    void set(ColorSchemePreference preference)
    {
        if (preference == m_preference)
            return;
        m_preference = preference;
        emit changed();
    }
    void setCanChange(bool can)
    {
        if (can == m_canChange)
            return;
        m_canChange = can;
        emit availabilityChanged();
    }
    // Later writes fail with this message; empty lets them succeed again.
    void refuseWrites(QString message) { m_refusal = std::move(message); }
    [[nodiscard]] int writes() const { return m_writes; }
    [[nodiscard]] int starts() const { return m_starts; }

private:
    ColorSchemePreference m_preference = ColorSchemePreference::NoPreference;
    bool m_canChange = true;
    QString m_refusal;
    int m_writes = 0;
    int m_starts = 0;
};
