// The camera module's one entry point.
#include "platform/camera/camera_module.h"
#include "platform/camera/qt_camera_pipeline.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT CameraPipeline *velmora_camera_pipeline_v1()
{
    QtCameraPipeline::quietAudioProbe();
    return new QtCameraPipeline();
}
static_assert(std::is_same_v<decltype(&velmora_camera_pipeline_v1), CameraPipelineEntry>);
