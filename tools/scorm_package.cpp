/*
 * Gathers the package's files in memory and then puts them in place as one zip. writeScormPackage
 * reads the site files, adds the task set, has scormManifest describe those names and passes names
 * and bytes to writeZip, which fills a temporary file that is renamed over the target at the end.
 * XmlOut and the zip handle's deleter own the C libraries' objects, and their errors become
 * std::runtime_error.
 */
#include "scorm_package.h"

#include <libxml/xmlwriter.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "platform/cp866.h"

namespace zev::tools {

const std::vector<std::string> kScormSiteFiles = {"index.html",    "zevp-page.js", "zevp-page.css",
                                                  "zevp-scorm.js", "zevp.js",      "zevp.wasm",
                                                  "font.lib",      "star.lib"};

namespace {

namespace fs = std::filesystem;

// What differs in the manifest between the two SCORM versions. Even the type attribute does,
// scormtype against scormType, since XML names are case-sensitive.
struct Namespaces {
    const char* schemaVersion;
    const char* cp;
    const char* adlcp;
    const char* schemaLocation;
    const char* scormTypeAttribute;
};

// schemaLocation holds pairs of a namespace and its schema file, so its namespaces must match the
// two fields before it exactly.
constexpr Namespaces k12 = {"1.2", "http://www.imsproject.org/xsd/imscp_rootv1p1p2",
                            "http://www.adlnet.org/xsd/adlcp_rootv1p2",
                            "http://www.imsproject.org/xsd/imscp_rootv1p1p2 imscp_rootv1p1p2.xsd "
                            "http://www.adlnet.org/xsd/adlcp_rootv1p2 adlcp_rootv1p2.xsd",
                            "adlcp:scormtype"};
constexpr Namespaces k2004 = {"2004 4th Edition", "http://www.imsglobal.org/xsd/imscp_v1p1",
                              "http://www.adlnet.org/xsd/adlcp_v1p3",
                              "http://www.imsglobal.org/xsd/imscp_v1p1 imscp_v1p1.xsd "
                              "http://www.adlnet.org/xsd/adlcp_v1p3 adlcp_v1p3.xsd",
                              "adlcp:scormType"};

// The title without the control characters XML cannot hold.
std::string xmlText(const std::string& utf8) {
    std::string out;
    for (size_t pos = 0; pos < utf8.size();) {
        const size_t at = pos;
        char32_t cp = 0;
        // Decoding resumes one byte after the failed start, wherever decodeUtf8 left pos, so a
        // stray byte costs one '?' and the text after it is kept.
        if (!decodeUtf8(utf8, pos, cp)) {
            out += '?';
            pos = at + 1;
        } else if (cp < 0x20 || cp == 0x7F) {
            // A space keeps words apart where the title held a tab or a line break.
            out += ' ';
        } else {
            out.append(utf8, at, pos - at);
        }
    }
    return out;
}

// libxml2's writer into memory; every call's status is checked.
class XmlOut {
  public:
    XmlOut()
        : buffer_(xmlBufferCreate()),
          writer_(buffer_ ? xmlNewTextWriterMemory(buffer_, 0) : nullptr) {
        // A failed buffer leaves writer_ null too, so one test covers both.
        if (!writer_) throw std::runtime_error("imsmanifest.xml: cannot start the XML writer");
        check(xmlTextWriterSetIndent(writer_, 1));
        check(xmlTextWriterSetIndentString(writer_, BAD_CAST "  "));
        check(xmlTextWriterStartDocument(writer_, nullptr, "UTF-8", nullptr));
    }
    ~XmlOut() {
        if (writer_) xmlFreeTextWriter(writer_);
        if (buffer_) xmlBufferFree(buffer_);
    }
    XmlOut(const XmlOut&) = delete;
    XmlOut& operator=(const XmlOut&) = delete;

    // Each start needs its end, and an element's attributes must be written before its text or
    // children.
    void start(const char* name) { check(xmlTextWriterStartElement(writer_, BAD_CAST name)); }
    void end() { check(xmlTextWriterEndElement(writer_)); }
    void attribute(const char* name, const std::string& value) {
        check(xmlTextWriterWriteAttribute(writer_, BAD_CAST name, BAD_CAST value.c_str()));
    }
    void element(const char* name, const std::string& text) {
        check(xmlTextWriterWriteElement(writer_, BAD_CAST name, BAD_CAST text.c_str()));
    }
    std::string finish() {
        check(xmlTextWriterEndDocument(writer_));
        xmlFreeTextWriter(writer_);  // flushes into the buffer
        // Null so that the destructor does not free it again; nothing can be written after this.
        // buffer_ stays, as the text is still copied from it.
        writer_ = nullptr;
        return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_)),
                           static_cast<size_t>(xmlBufferLength(buffer_)));
    }

  private:
    // libxml2's writer returns -1 on failure and otherwise a count of bytes, which may be 0.
    static void check(int status) {
        if (status < 0) throw std::runtime_error("imsmanifest.xml: the XML writer failed");
    }
    xmlBufferPtr buffer_;
    xmlTextWriterPtr writer_;
};

std::vector<uint8_t> readSiteFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path.string() +
                                 ": the browser player's file is missing (build it with "
                                 "scripts/web-build.sh, or give --web-dir=DIR)");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) throw std::runtime_error(path.string() + ": cannot read it");
    return bytes;
}

struct ZipCloser {
    // Drops the archive without writing it, for the ways out on which zip_close has not succeeded.
    void operator()(zip_t* z) const { zip_discard(z); }
};

[[noreturn]] void zipFailed(const std::string& path, zip_t* z) {
    throw std::runtime_error(path + ": cannot write the package: " + zip_strerror(z));
}

void addToZip(zip_t* z, const std::string& path, const std::string& name,
              const std::vector<uint8_t>& bytes) {
    // The last 0 tells libzip not to free the bytes. It keeps only the pointer and reads them in
    // zip_close, so they must stay alive and unchanged until then.
    zip_source_t* source = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    if (!source) zipFailed(path, z);
    const zip_int64_t index = zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // zip_file_add takes the source over only when it succeeds; after a failure it must be
        // freed here.
        zip_source_free(source);
        zipFailed(path, z);
    }
    if (zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) < 0)
        zipFailed(path, z);
}

// The zip written to temporary, which it replaces.
void writeZip(const std::string& path, const std::string& temporary,
              const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    int error = 0;
    // The file is there already, empty from mkstemp; ZIP_TRUNCATE starts a new archive whatever it
    // holds.
    std::unique_ptr<zip_t, ZipCloser> z(
        zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!z) {
        // With no handle to ask, the cause is only a code, which a zip_error_t turns into text;
        // the text is copied before zip_error_fini frees it.
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const std::string text = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw std::runtime_error(path + ": cannot write the package: " + text);
    }
    for (const auto& [name, bytes] : files) addToZip(z.get(), path, name, bytes);
    // A failed zip_close leaves the handle open, so z still owns it: its error text can be read
    // and the deleter then discards it.
    if (zip_close(z.get()) != 0) zipFailed(path, z.get());
    z.release();  // closed
}

}  // namespace

std::string scormManifest(const ScormPackage& package, const std::vector<std::string>& files) {
    const Namespaces& ns = package.version == ScormVersion::V1_2 ? k12 : k2004;
    const std::string title = xmlText(package.title);
    XmlOut x;
    x.start("manifest");
    x.attribute("identifier", package.identifier);
    x.attribute("version", "1.0");
    x.attribute("xmlns", ns.cp);
    x.attribute("xmlns:adlcp", ns.adlcp);
    x.attribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    x.attribute("xsi:schemaLocation", ns.schemaLocation);
    x.start("metadata");
    x.element("schema", "ADL SCORM");
    x.element("schemaversion", ns.schemaVersion);
    x.end();
    x.start("organizations");
    // Must equal the identifier of the organization started below.
    x.attribute("default", "organization");
    x.start("organization");
    x.attribute("identifier", "organization");
    x.element("title", title);
    x.start("item");
    x.attribute("identifier", "lesson");
    // Points at the resource whose identifier is "player" below; the two must change together.
    x.attribute("identifierref", "player");
    x.element("title", title);
    x.end();
    x.end();
    x.end();
    x.start("resources");
    x.start("resource");
    x.attribute("identifier", "player");
    x.attribute("type", "webcontent");
    x.attribute(ns.scormTypeAttribute, "sco");
    x.attribute("href", kScormLaunch);
    for (const std::string& f : files) {
        x.start("file");
        x.attribute("href", f);
        x.end();
    }
    x.end();
    x.end();
    x.end();
    return x.finish();
}

void writeScormPackage(const std::string& path, const ScormPackage& package) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    std::vector<std::string> names;
    // The site files are read before anything is written, so a missing one leaves an existing
    // package as it was.
    for (const std::string& name : kScormSiteFiles) {
        files.emplace_back(name, readSiteFile(fs::path(package.siteDir) / name));
        names.push_back(name);
    }
    files.emplace_back(kScormTaskSetName, package.taskSet);
    names.push_back(kScormTaskSetName);
    const std::string manifest = scormManifest(package, names);
    // Goes first in the zip and is not in names, so the manifest does not list itself.
    files.insert(files.begin(), {"imsmanifest.xml", {manifest.begin(), manifest.end()}});

    // Beside the target, as rename cannot cross file systems; mkstemp replaces the X's with a
    // unique ending and creates the file.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw std::runtime_error(path + ": cannot write: " + std::strerror(errno));
    ::close(fd);
    try {
        writeZip(path, temporary, files);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // Readable as any file the user makes, not only by the owner as mkstemp leaves it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temporary.c_str(), 0666 & ~mask);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved first, as unlink may change errno.
        const int e = errno;
        ::unlink(temporary.c_str());
        throw std::runtime_error(path + ": cannot write: " + std::strerror(e));
    }
}

}  // namespace zev::tools
