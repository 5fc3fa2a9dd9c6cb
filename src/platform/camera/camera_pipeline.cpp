#include "platform/camera/camera_pipeline.h"

CameraPipeline::~CameraPipeline() = default;
