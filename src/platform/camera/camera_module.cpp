#include "platform/camera/camera_module.h"

#include "platform/modules/app_module.h"

namespace {

class UnavailableCameraPipeline final : public CameraPipeline
{
public:
    explicit UnavailableCameraPipeline(QString reason)
        : m_reason(std::move(reason))
    { }
    // A camera may well be there; it is the app's means of using it that is missing.
    [[nodiscard]] bool hasCamera() const override { return true; }
    [[nodiscard]] CameraAuthorization authorization() const override { return CameraAuthorization::authorized; }
    void start() override
    {
        QMetaObject::invokeMethod(
            this, [this] { emit failed(m_reason); }, Qt::QueuedConnection);
    }
    void stop() override { }
    void reset() override { }
    [[nodiscard]] QImage currentFrame() override { return {}; }

private:
    QString m_reason;
};

} // namespace

std::unique_ptr<CameraPipeline> unavailableCameraPipeline(QString reason)
{
    return std::make_unique<UnavailableCameraPipeline>(std::move(reason));
}

std::unique_ptr<CameraPipeline> loadCameraPipeline(const QString &moduleDir)
{
    const QString dir = moduleDir.isEmpty() ? AppModule::dir() : moduleDir;
    const auto entry = AppModule::resolveAt(dir + QLatin1Char('/') + QString::fromLatin1(kCameraModule), kCameraEntry);
    if (entry.ok()) {
        if (CameraPipeline *pipeline = reinterpret_cast<CameraPipelineEntry>(entry->address)())
            return std::unique_ptr<CameraPipeline>(pipeline);
    }
    return unavailableCameraPipeline(QStringLiteral("Camera unavailable: ")
        + (entry.ok() ? QStringLiteral("its module made no pipeline") : entry.error()));
}
