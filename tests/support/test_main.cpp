#include "support/test_env.h"

#include <gtest/gtest.h>

#ifdef VELMORA_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

#ifdef __SANITIZE_ADDRESS__
// Leaks the leak checker finds inside system libraries, not in the app: the calendar server's
// client library keeps what its own registry thread made until the process ends.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libedataserver-1.2.so\n";
}
#endif

int main(int argc, char **argv)
{
    // A Qt GUI binary with neither a display nor a platform aborts; tests default to offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testenv::isolate();
    TestApp app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    testenv::cleanUp();
    return failed;
}
