#include "platform/files/file_watch.h"

FileWatch::~FileWatch() = default;
