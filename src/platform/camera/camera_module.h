#pragma once

#include "platform/camera/camera_pipeline.h"

#include <memory>

// The capture pipeline lives in a module of its own (the media stack and its plug-ins), loaded
// when the camera is first wanted. The entry point the module exports:
extern "C" {
using CameraPipelineEntry = CameraPipeline *(*)();
}
inline constexpr char kCameraModule[] = "velmora-camera.so";
inline constexpr char kCameraEntry[] = "velmora_camera_pipeline_v1";

// The pipeline from the module in `moduleDir` (empty: the app's module folder). When the module
// is missing or broken: a pipeline that fails each start with a one-line reason, so the mirror
// shows the camera as unavailable.
[[nodiscard]] std::unique_ptr<CameraPipeline> loadCameraPipeline(const QString &moduleDir = {});
// That stand-in, on its own (tests).
[[nodiscard]] std::unique_ptr<CameraPipeline> unavailableCameraPipeline(QString reason);
