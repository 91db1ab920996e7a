#include "UpdatePackage.h"

#include "PackageFolder.h"
#include "UpdateLibrary.h"

#include "platform/Text.h"
#include "platform/Windows.h"
#include "update/IUnzipFile.h"
#include "update/IUpdateFixt.h"

namespace {

// Why the downloaded package is no archive the install could open; empty when it opens. A package
// sent without a length and cut short arrives as a whole one to the transfer: only the archive
// tells.
std::string Unopenable(const std::wstring& package)
{
    IUnzipFile* extractor = CreateExtractor();
    if (!extractor)
        return "the Update library cannot be loaded";
    const OpResult opened = extractor->Open(package.c_str());
    extractor->Close();
    extractor->Release();
    return opened ? "the downloaded package cannot be opened (" + ResultText(opened) + "), so it is removed"
                  : std::string();
}

} // namespace

void CheckForUpdate()
{
    if (IUpdateFixt* fetcher = UpdateFetcher()) {
        _Update_Info_ offer = {};
        fetcher->CheckUpdate(&offer);
    }
}

std::string DownloadUpdatePackage(const std::wstring& programFolder)
{
    const CPackageFolder folder(programFolder, true);
    if (!folder.Failure().empty())
        return folder.Failure();
    if (const std::string cleared = folder.Clear(); !cleared.empty())
        return cleared;

    IUpdateFixt* fetcher = UpdateFetcher();
    if (!fetcher)
        return "the Update library cannot be loaded";
    _Update_Info_ offer = {};
    if (!fetcher->CheckUpdate(&offer))
        return (offer.flags & UPDATE_FLAG_UNREAD)
                   ? "the update description could not be read; the update state stays as it was"
                   : "no newer update is offered";
    // The download library hands over the file only once every byte arrived, within a package's
    // bounds of size and time.
    if (const OpResult result = fetcher->DownloadAs(DownloadKind::Package, offer.url, folder.LandingPath().c_str()))
        return "the package " + platform::ToUtf8(offer.url) + " was not downloaded (" + ResultText(result) + ")";
    // Removed, so that the next check finds no package and downloads it again.
    if (const std::string unopenable = Unopenable(folder.LandingPath()); !unopenable.empty()) {
        folder.Clear();
        return unopenable;
    }
    return folder.Record();
}
