// A SCORM package of a task set: a zip with imsmanifest.xml at the top (one organisation,
// one item, one SCO resource listing every file), the browser player's site files, the task
// set as lesson.zev, font.lib and star.lib. The zip is written by libzip and the manifest by
// libxml2's writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zev::tools {

enum class ScormVersion { V1_2, V2004 };

// The site files of the browser player the package takes from the web build's folder.
extern const std::vector<std::string> kScormSiteFiles;
inline constexpr const char* kScormTaskSetName = "lesson.zev";
// The launch page: the player's page playing the package's task set.
inline constexpr const char* kScormLaunch = "index.html?set=lesson.zev";

struct ScormPackage {
    ScormVersion version = ScormVersion::V1_2;
    std::string title;       // UTF-8: the lesson's description
    std::string identifier;  // letters, digits, '-' and '_'
    std::string siteDir;     // the web build's site folder
    std::vector<uint8_t> taskSet;
};

// imsmanifest.xml for the files, in order.
std::string scormManifest(const ScormPackage& package, const std::vector<std::string>& files);

// Writes the zip to a temporary file beside path and renames it into place; throws
// std::runtime_error naming the file and the problem.
void writeScormPackage(const std::string& path, const ScormPackage& package);

}  // namespace zev::tools
