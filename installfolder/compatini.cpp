#include "installfolder/compatini.h"

#include <span>

#include "common/paths.h"
#include "platform/files.h"

Status writeCompatIni(const std::string& installFolder) {
    const std::string path = joinPath(installFolder, compatIniName);
    auto file = openTruncated(path);
    if (file.error) return file.error;
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(compatIni.data()),
                                               compatIni.size());
    Status written = writeAll(file.value.get(), bytes, path);
    Status closed = closeFile(file.value, path);
    return written ? written : closed;
}
