// zevc --scorm: the package read back with libzip, its imsmanifest.xml with libxml2.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "test_files.h"
#include "tool_rig.h"

namespace zev {
namespace {

namespace fs = std::filesystem;

// The browser player's files. The fixture creates them as the site folder, and every one must turn
// up in the package.
const std::vector<std::string> kSite = {"index.html",    "zevp-page.js", "zevp-page.css",
                                        "zevp-scorm.js", "zevp.js",      "zevp.wasm",
                                        "font.lib",      "star.lib"};

// The zip's entries by name, in the zip's order.
std::vector<std::pair<std::string, std::string>> readZip(const fs::path& path) {
    // ZIP_CHECKCONS has libzip compare the archive's headers with each other, so an inconsistent
    // zip fails to open. Both that and a missing file give an empty list.
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!z) return {};
    std::vector<std::pair<std::string, std::string>> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, i, 0, &st);
        zip_file_t* f = zip_fopen_index(z, i, 0);
        // st.size is the unpacked size, so the buffer takes the whole entry in one read.
        std::string bytes(st.size, '\0');
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        entries.emplace_back(st.name, bytes);
    }
    zip_close(z);
    return entries;
}

// The texts an XPath finds in the manifest, namespaces by their prefixes.
struct Manifest {
    // Owns the parsed document. XML that is not well formed leaves doc null; all() then finds
    // nothing, and xmlFreeDoc accepts the null.
    explicit Manifest(const std::string& xml)
        : doc(xmlReadMemory(xml.data(), int(xml.size()), "imsmanifest.xml", nullptr, 0)) {}
    ~Manifest() { xmlFreeDoc(doc); }
    // The caller passes the two namespace addresses because they differ between SCORM versions.
    // XPath 1.0 takes a name without a prefix as one in no namespace, so even elements in the
    // document's default namespace need the registered cp prefix.
    std::vector<std::string> all(const std::string& path, const char* cp, const char* adlcp) {
        std::vector<std::string> out;
        if (!doc) return out;
        xmlXPathContextPtr context = xmlXPathNewContext(doc);
        xmlXPathRegisterNs(context, BAD_CAST "cp", BAD_CAST cp);
        xmlXPathRegisterNs(context, BAD_CAST "adlcp", BAD_CAST adlcp);
        xmlXPathObjectPtr found = xmlXPathEvalExpression(BAD_CAST path.c_str(), context);
        // found is null for an expression that does not evaluate, and nodesetval can be null when
        // nothing matches; both give an empty list.
        for (int i = 0; found && found->nodesetval && i < found->nodesetval->nodeNr; ++i) {
            // Returns a new string that must be released with xmlFree. Entities are already
            // resolved in it, so "&amp;" in the file compares as "&".
            xmlChar* text = xmlNodeGetContent(found->nodesetval->nodeTab[i]);
            out.emplace_back(reinterpret_cast<const char*>(text));
            xmlFree(text);
        }
        xmlXPathFreeObject(found);
        xmlXPathFreeContext(context);
        return out;
    }
    xmlDocPtr doc;
};

// Sets up a made-up site and a small task set. Each site file holds its own name, so two files
// swapped in the package would be noticed. The description has Cyrillic letters, an ampersand and
// angle brackets, which come back whole only if the manifest escapes and encodes them properly.
struct ScormPackage : ::testing::Test {
    test::TempDir folder;
    void SetUp() override {
        fs::create_directories(folder.path / "site");
        for (const std::string& f : kSite) test::writeText(folder.path / "site" / f, "site " + f);
        fs::create_directories(folder.path / "set");
        test::writeText(folder.path / "set" / "a.bas", "ask pts, 1\n");
        test::writeText(folder.path / "set" / "taskset.txt",
                        "description \"Дроби & <доли>\"\nscript a a.bas\nscore pts 3\n");
    }
    test::ToolRun zevc(std::vector<std::string> args) {
        return test::runIn(folder.path, ZEVC_BINARY, args);
    }
};

// Builds the same lesson once for each version. The versions differ in their namespaces, in the
// schema version text and in the spelling of one attribute, scormtype or scormType; XML names are
// case-sensitive, so the wrong spelling would find nothing.
TEST_F(ScormPackage, BothVersionsListEveryFileAndLaunchThePlayer) {
    const struct {
        const char* version;
        const char* cp;
        const char* adlcp;
        const char* schemaVersion;
        const char* scormType;
    } versions[] = {
        {"1.2", "http://www.imsproject.org/xsd/imscp_rootv1p1p2",
         "http://www.adlnet.org/xsd/adlcp_rootv1p2", "1.2", "scormtype"},
        {"2004", "http://www.imsglobal.org/xsd/imscp_v1p1", "http://www.adlnet.org/xsd/adlcp_v1p3",
         "2004 4th Edition", "scormType"},
    };
    for (const auto& v : versions) {
        SCOPED_TRACE(v.version);
        const test::ToolRun r =
            zevc({"--scorm=lesson.zip", std::string("--scorm-version=") + v.version,
                  "--web-dir=site", "-o", "lesson.zev", "set"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto entries = readZip(folder.path / "lesson.zip");
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.front().first, "imsmanifest.xml");
        // Leaves out the manifest, which was just checked to be the first entry.
        std::map<std::string, std::string> files(entries.begin() + 1, entries.end());
        // For a missing file the map adds an empty text, which then fails the comparison.
        for (const std::string& f : kSite) EXPECT_EQ(files[f], "site " + f);
        EXPECT_EQ(files["lesson.zev"], test::readText(folder.path / "lesson.zev"));
        // The site files and the lesson, and nothing more.
        EXPECT_EQ(files.size(), kSite.size() + 1);

        Manifest m(entries.front().second);
        ASSERT_TRUE(m.doc);
        // Binds this version's namespaces, so the checks below read the same for both.
        const auto get = [&](const std::string& path) { return m.all(path, v.cp, v.adlcp); };
        EXPECT_EQ(get("/cp:manifest/cp:metadata/cp:schemaversion"),
                  std::vector<std::string>{v.schemaVersion});
        const std::string title = "Дроби & <доли>";
        EXPECT_EQ(get("//cp:organization/cp:title"), std::vector<std::string>{title});
        EXPECT_EQ(get("//cp:organization/cp:item[@identifierref='player']/cp:title"),
                  std::vector<std::string>{title});
        // The default organization must name the identifier of the one that is there; the checks
        // of the title show there is just one.
        EXPECT_EQ(get("//cp:organizations/@default"), get("//cp:organization/@identifier"));
        EXPECT_EQ(get(std::string("//cp:resource[@identifier='player']/@adlcp:") + v.scormType),
                  std::vector<std::string>{"sco"});
        // The launch address hands the lesson's file name to the page in its query.
        EXPECT_EQ(get("//cp:resource/@href"),
                  std::vector<std::string>{"index.html?set=lesson.zev"});
        // The manifest must list the files in the same order as the zip holds them, itself left
        // out.
        std::vector<std::string> listed;
        for (size_t i = 1; i < entries.size(); ++i) listed.push_back(entries[i].first);
        EXPECT_EQ(get("//cp:resource/cp:file/@href"), listed);
    }
}

// Three refusals in one folder: a player file that is missing, an unknown version, which is a
// usage error with status 2, and a score that names no variable. The listing at the end covers all
// three runs.
TEST_F(ScormPackage, NothingIsWrittenWhenAPartIsMissing) {
    fs::remove(folder.path / "site" / "zevp.wasm");
    const test::ToolRun missing = zevc({"--scorm=lesson.zip", "--web-dir=site", "set"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("site/zevp.wasm: the browser player's file is missing"),
              std::string::npos)
        << missing.err;
    const test::ToolRun version = zevc({"--scorm=lesson.zip", "--scorm-version=3", "set"});
    EXPECT_EQ(version.status, 2);
    EXPECT_NE(version.err.find("--scorm-version is 1.2 or 2004, not '3'"), std::string::npos);
    test::writeText(folder.path / "set" / "taskset.txt", "script a a.bas\nscore nope 3\n");
    EXPECT_EQ(zevc({"--scorm=lesson.zip", "--web-dir=site", "set"}).status, 1);
    // No package and no temporary file beside it.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder.path)) left.push_back(e.path().filename());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"set", "site"}));
}

}  // namespace
}  // namespace zev
