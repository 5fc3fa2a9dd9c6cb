// /proc and /sys texts: the first byte picks the reader, the rest is the file's text.
#include "fuzz_support.h"
#include "platform/power/sysfs_power_source.h"
#include "platform/procfs/proc_files.h"
#include "platform/procfs/procfs_listener_table.h"
#include "platform/procfs/procfs_process_table.h"
#include "platform/procfs/procfs_system_counters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::app();
    const QByteArray text = fuzz::bytes(data + 1, size - 1);
    switch (data[0] % 8) {
    case 0:
        if (const auto cpus = ProcText::parseCpuTimes(text))
            (void)cpus.value().size();
        break;
    case 1:
        (void)ProcText::parseMemInfo(text);
        break;
    case 2:
        if (const auto rows = ProcText::parseNetDev(text))
            for (const auto &row : rows.value())
                (void)ProcText::isCountedInterface(row.name, false);
        break;
    case 3: {
        QHash<quint64, int> ports;
        (void)ProcText::parseListeningSockets(text, ports);
        for (const int port : std::as_const(ports))
            FUZZ_CHECK(port >= 0 && port <= 65535);
        break;
    }
    case 4:
        (void)ProcText::parseStartTime(text);
        break;
    case 5: {
        quint64 n = 0;
        (void)ProcFiles::parseCount(QByteArrayView(text), n);
        break;
    }
    case 6: {
        const QString dir = fuzz::folder() + QStringLiteral("/proc/42");
        fuzz::writeFile(dir + QStringLiteral("/cmdline"), text);
        (void)ProcfsProcessTable::readProcess(dir, 42);
        break;
    }
    default: {
        // A power-supply folder: lines of "file=value" laid out as the kernel's files.
        const QString dir = fuzz::folder() + QStringLiteral("/power_supply");
        QDir(dir).removeRecursively();
        for (const QByteArray &line : text.split('\n')) {
            const qsizetype eq = line.indexOf('=');
            const QByteArray name = line.left(eq);
            if (eq <= 0 || name.contains('/') || name.startsWith('.'))
                continue;
            fuzz::writeFile(dir + QStringLiteral("/BAT0/") + QString::fromLatin1(name), line.mid(eq + 1) + '\n');
        }
        if (const auto reading = SysfsPowerSource::readFolder(dir))
            FUZZ_CHECK(reading->minutesToEmpty >= 0 && reading->minutesToFull >= 0);
        break;
    }
    }
    return 0;
}
