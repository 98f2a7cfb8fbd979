#pragma once
// The translation manager: the language list of the skin folder, the default language, the
// catalogue tree beside the program and the translation of message keys.
//
// Every text the installer shows is an English message key. A key is looked up in the GNU
// gettext catalogue of the language applied last, <root>/<code>/LC_MESSAGES/<code>.mo; a key
// without a translation, or any failure to load a catalogue, leaves the key as it is, so the
// texts are English. Nothing here throws.
//
// Threads: LoadLanguageList, GetLanguages, InstallCatalogueFiles, SetArrivalFolder,
// InstallArrivedCatalogues and UseCatalogue belong to the UI thread (UseCatalogue is also serialised by a
// lock of its own). Translate and TranslateW may be called from any thread; they read a copy of the
// process-wide locale, which the installer replaces only while the main window is open, before any worker
// thread starts.
#include <boost/locale/generator.hpp>
#include <mutex>
#include <string>
#include <vector>

#include "i18n/LanguageTable.h"

class CLanguageManager {
public:
    CLanguageManager();
    CLanguageManager(const CLanguageManager&) = delete;
    CLanguageManager& operator=(const CLanguageManager&) = delete;

    // The process-wide instance, made on the first call (thread-safe); it lives until the
    // process ends, so worker threads can translate until the very end.
    static CLanguageManager* Instance();

    // The program's message keys in their fixed order (the 48 texts of the windows, dialogs and
    // slides); every shipped catalogue translates each of them and kSelectPathKey.
    static const std::vector<std::string>& MessageKeys();
    static constexpr const char* kSelectPathKey = "Select the path:";
    // The code that is never applied: its catalogue would not be the one the list offers.
    static constexpr const char* kRefusedCode = "zh";

    // "<programFolder>skin_anima/" and "<programFolder>skin_anima/lang" (no trailing separator).
    static std::wstring SkinFolder(const std::wstring& programFolder);
    static std::wstring CatalogueRoot(const std::wstring& programFolder);

    // Adds the entries of "<programFolder>skin_anima/Language.ini" to the language table (a
    // display name already present keeps its code; nothing is removed). The file is UTF-8 in
    // lines ended by CR LF: the first line is a header, an empty line ends the list, a last line
    // without CR LF is not read, an entry is "name=code" (a line without "=" or starting with
    // "=" is skipped, and so is one whose name or code is not valid UTF-8; a second "=" ends the
    // code). Only the first 1023 bytes are read, up to
    // the first zero byte. False when the file is missing, unreadable, empty or holds no CR LF
    // (the table is unchanged then).
    bool LoadLanguageList(const std::wstring& programFolder);

    const i18n::LanguageTable& GetLanguages() const { return m_mapLanguages; }

    // The catalogue code of the user's message locale: its ISO 639 language ("de"), "zh-CN" for
    // Chinese of China and Singapore; empty text when the user's locale is C or POSIX, is not
    // installed, or nothing is set.
    std::string SystemLanguageCode() const;

    // Makes the catalogue "<root>/<code>/LC_MESSAGES/<code>.mo" the process-wide translation
    // source. An empty code, the refused code "zh", or a code that cannot name a folder (holds
    // "/", "\" or a zero byte, or is "." or "..") changes nothing and gives false. A missing
    // catalogue, or one that fails the structure check of i18n/MoFileCheck.h (damaged, larger
    // than 1 MiB, a charset other than UTF-8, a text that is not valid UTF-8) or that the
    // catalogue library rejects, leaves every text English and gives false. True when the
    // catalogue was loaded.
    bool UseCatalogue(const std::string& code, const std::wstring& root);

    // The translation of a UTF-8 key in the catalogue applied last; the key itself when there is
    // none; empty text for an empty key.
    std::string Translate(const std::string& key) const;
    // The same for wide text; empty text when the key or its translation does not convert.
    std::wstring TranslateW(const std::wstring& key) const;

    // Moves catalogue files "<folder>[prefix_]<code><extension>" (the extension compared
    // exactly) into "<folder>skin_anima/lang/<code>/LC_MESSAGES/<code><extension>". A file whose
    // copy in the tree is a regular file with the same last-write time is not copied again; a
    // copy gets the source's last-write time. The source is deleted once the tree holds it; when
    // it fails the structure check of i18n/MoFileCheck.h, its folder cannot be made or the copy
    // fails, the source stays where it is (no folder is made for a damaged file). Returns
    // the number of files now in the tree; failures are not reported otherwise.
    int InstallCatalogueFiles(const std::wstring& folder, const std::wstring& extension);

    // The folder catalogue files arrive in when it is not the program folder: the folder of an
    // installer that carries its skin and unpacked it elsewhere. Empty: the program folder.
    void SetArrivalFolder(std::wstring folder);

    // Places the catalogue files "<arrival>[prefix_]<code><extension>" into programFolder's tree
    // as InstallCatalogueFiles does: moved when the arrival folder is the program folder, copied
    // (the source stays) when the tree is an unpacked copy that ends with the run. Nothing when
    // the arrival folder is the user's Downloads folder, or when that folder is unknown: an
    // installer running as administrator must not take the user's downloads. The number of files
    // now in the tree (0 when nothing is taken).
    int InstallArrivedCatalogues(const std::wstring& programFolder, const std::wstring& extension);

    // True when folder names the Downloads folder `downloads` (both made absolute and normal,
    // links resolved as far as they exist, trailing separators ignored, compared as the platform
    // compares file names), and when either text is empty.
    static bool IsDownloadsFolder(const std::wstring& folder, const std::wstring& downloads);

    // "<base>skin_anima/lang/<code>/LC_MESSAGES", with code the part of stem after its last "_"
    // (the whole stem when it has none), made with its missing parents. Empty text when the code
    // is empty, "." or "..", or the folder cannot be made.
    static std::wstring CatalogueFolder(const std::wstring& base, const std::wstring& stem);

private:
    static bool IsUsableCode(const std::string& code);
    void AddEntry(const std::string& line);
    int PlaceCatalogueFiles(const std::wstring& source, const std::wstring& programFolder,
                            const std::wstring& extension, bool bKeepSources);

    i18n::LanguageTable m_mapLanguages;
    boost::locale::generator m_gen;
    std::mutex m_mtxCatalogue;        // guards m_gen and the replacement of the global locale
    std::wstring m_strArrivalFolder;  // UI thread
};
