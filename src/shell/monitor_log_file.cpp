/*
 * Builds the names, the contents and the file for saving the log. FormatLogFile makes the full
 * content in memory, a header followed by the entries, and WriteLogFile puts it in a temporary
 * file beside the target and renames that over it, so a failure on the way leaves the old file as
 * it was. The title helpers keep one path at most behind the base title, and the directory helpers
 * split off and tidy the folder to offer.
 */
#include "shell/monitor_log_file.h"

#include "platform/visible_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kTitleSeparator[] = " - ";

std::string Reason(const std::string& strPath, int nError) {
    return strPath + ": " + std::strerror(nError);
}

// Text-mode output of the old runtime: every "\n" reaches the file as CR LF.
void AppendWithCrLf(std::string& strOut, const std::string& strText) {
    for (char ch : strText) {
        if (ch == '\n') {
            strOut += '\r';
        }
        strOut += ch;
    }
}

// Writing through a symbolic link must replace the file it names, not the link.
std::string ResolvedTarget(const std::string& strPath) {
    char* pszReal = ::realpath(strPath.c_str(), nullptr);
    // realpath fails for a file that does not exist yet; the path is then used as given.
    if (pszReal == nullptr) {
        return strPath;
    }
    std::string strReal = pszReal;
    std::free(pszReal);
    return strReal;
}

// A new file beside the target, created with the mode a plain create would give.
int CreateTemporaryBeside(const std::string& strTarget, std::string& strTemporary) {
    // For log.txt and process 1234 the names run log.txt.tmp1234-0, log.txt.tmp1234-1 and so on.
    // Just a taken name leads to another try, and number 100 is the last.
    for (int nAttempt = 0;; ++nAttempt) {
        strTemporary =
            strTarget + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(nAttempt);
        // O_EXCL refuses an existing name, so no other file is overwritten; the umask reduces
        // 0666.
        const int fd = ::open(strTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST || nAttempt == 100) {
            return fd;
        }
    }
}

bool WriteAll(int fd, const std::string& strContent) {
    size_t nDone = 0;
    while (nDone < strContent.size()) {
        const ssize_t nWritten = ::write(fd, strContent.data() + nDone, strContent.size() - nDone);
        if (nWritten < 0) {
            // A signal arrived before anything was written, so the same piece is tried again. A
            // short write is no error: the loop goes on from nDone.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        nDone += static_cast<size_t>(nWritten);
    }
    return true;
}

} // namespace

// "Log - /tmp/a" gives "Log", so saving again replaces the path in the title instead of adding a
// second. A title that begins with the separator is kept whole, as its base would be empty.
std::string BaseTitle(const std::string& strDocumentTitle) {
    const size_t nAt = strDocumentTitle.find(kTitleSeparator);
    if (nAt == std::string::npos || nAt == 0) {
        return strDocumentTitle;
    }
    return strDocumentTitle.substr(0, nAt);
}

std::string SavedDocumentTitle(const std::string& strDocumentTitle, const std::string& strPath) {
    return BaseTitle(strDocumentTitle) + kTitleSeparator + VisibleText(strPath);
}

std::string SaveDialogCaption(const std::string& strDocumentTitle) {
    return "Save window content of " + BaseTitle(strDocumentTitle);
}

std::string OfferedSaveDirectory(const std::string& strRemembered) {
    std::string strDirectory = strRemembered;
    if (strDirectory.empty()) {
        std::error_code error;
        // With the error argument current_path does not throw; on failure the directory stays
        // empty.
        strDirectory = std::filesystem::current_path(error).string();
    }
    // "/home/u/" becomes "/home/u", while "/" alone is kept.
    if (strDirectory.size() > 1 && strDirectory.back() == '/') {
        strDirectory.pop_back();
    }
    return strDirectory;
}

// "/home/u/a.log" gives "/home/u" and "/a.log" gives "/". A bare "a.log" gives an empty string,
// for which OfferedSaveDirectory takes the current directory.
std::string SaveDirectoryOf(const std::string& strPath) {
    const size_t nSlash = strPath.rfind('/');
    if (nSlash == std::string::npos) {
        return "";
    }
    return nSlash == 0 ? "/" : strPath.substr(0, nSlash);
}

std::string FormatLogFile(const std::deque<TextEntry>& entries, const std::string& strDocumentTitle,
                          const std::string& strPath, const std::tm& tmNow) {
    // What "%c" gives in the old runtime's default locale. glibc's "%c" reads otherwise, and
    // the desktop switches the C locale to the user's, so the format is spelt out.
    char szNow[64];
    std::strftime(szNow, sizeof szNow, "%m/%d/%y %H:%M:%S", &tmNow);

    std::string strFile;
    AppendWithCrLf(strFile, "#\n# Program   :\t" + BaseTitle(strDocumentTitle) + "\n");
    AppendWithCrLf(strFile, "# FileName  :\t" + VisibleText(strPath) + "\n");
    AppendWithCrLf(strFile, std::string("# Date/Time :\t") + szNow + "\n#\n\n");
    for (const TextEntry& entry : entries) {
        // A line break inside an entry becomes CR LF too, so such an entry takes several lines.
        AppendWithCrLf(strFile, entry.text + "\n");
    }
    return strFile;
}

bool WriteLogFile(const std::string& strPath, const std::string& strContent,
                  std::string& strError) {
    const std::string strTarget = ResolvedTarget(strPath);
    struct stat existing {};
    const bool bExists = ::stat(strTarget.c_str(), &existing) == 0;
    // Renaming over a file would succeed where opening it for writing is refused.
    if (bExists && ::access(strTarget.c_str(), W_OK) != 0) {
        strError = Reason(strPath, errno);
        return false;
    }

    std::string strTemporary;
    const int fd = CreateTemporaryBeside(strTarget, strTemporary);
    if (fd < 0) {
        strError = Reason(strPath, errno);
        return false;
    }
    // fsync comes before the rename, so that the target's name does not pass to a file whose
    // content has not reached the disk.
    bool bWritten = WriteAll(fd, strContent) && ::fsync(fd) == 0;
    // The rename brings in a new file with its own mode, so the old one's permission bits are
    // copied first: a file with 0640 stays 0640.
    if (bWritten && bExists && S_ISREG(existing.st_mode)) {
        bWritten = ::fchmod(fd, existing.st_mode & 07777) == 0;
    }
    // Kept now because close and unlink may change errno.
    int nError = errno;
    // A failing close counts as a failed save, but does not replace an earlier error.
    if (::close(fd) != 0 && bWritten) {
        bWritten = false;
        nError = errno;
    }
    // Both names are in one directory, so rename swaps the file in a single step.
    if (bWritten && ::rename(strTemporary.c_str(), strTarget.c_str()) != 0) {
        bWritten = false;
        nError = errno;
    }
    if (!bWritten) {
        ::unlink(strTemporary.c_str());
        strError = Reason(strPath, nError);
    }
    return bWritten;
}
