#pragma once

// Opens every header of a Linux back-end. The app builds the back-ends and hands them to
// everything else behind their interfaces, so only the app and a back-end's own tests,
// benchmarks and fuzz targets link a Linux library, and only those are compiled with the
// definition below (velmora_linux_library in cmake/Velmora.cmake). A tool, a model or a seam
// that includes a back-end stops here.
#ifndef VELMORA_LINUX_BACKEND
#error "Linux back-end included outside the app: include its interface and take the object as a parameter"
#endif
