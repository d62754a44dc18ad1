#include "editing/import/new_portfolio.h"

#include <filesystem>
#include <system_error>

#include "editing/engine/change_recovery.h"
#include "qfile/emaster.h"
#include "qfile/master_directory.h"
#include "qfile/portfolio_index.h"
#include "qfile/xmaster.h"

namespace editing {

std::vector<std::uint8_t> EmptyMasterBytes() {
    std::vector<std::uint8_t> bytes(qfile::MasterRecordSize, 0);
    qfile::EncodeMasterHeader(qfile::MasterHeader{}, bytes.data());
    return bytes;
}

std::vector<std::uint8_t> EmptyEmasterBytes() {
    std::vector<std::uint8_t> bytes(qfile::EmasterRecordSize, 0);
    qfile::EncodeEmasterHeader(qfile::EmasterHeader{}, bytes.data());
    return bytes;
}

std::vector<std::uint8_t> EmptyXmasterBytes() {
    std::vector<std::uint8_t> bytes(qfile::XmasterRecordSize, 0);
    qfile::XmasterHeader header;
    header.HasMagic = true;
    header.NextFileNumber = 256;
    qfile::EncodeXmasterHeader(header, bytes.data());
    return bytes;
}

ChangeOutcome CreatePortfolio(const std::string& directory, FileLayer& files) {
    namespace fs = std::filesystem;
    ChangeOutcome outcome;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(directory, error);
    if (fs::exists(status)) {
        if (!fs::is_directory(status)) {
            outcome.Status = StepFailed(StepError::OpenFailed, directory + " exists and is not a folder");
            return outcome;
        }
        // What a new portfolio cut short there left behind goes first.
        (void)RecoverDirectory(directory, files);
        if (!fs::is_empty(directory, error) || error) {
            outcome.Status =
                StepFailed(StepError::OpenFailed,
                           error ? "cannot read the folder " + directory + ": " + error.message()
                                 : directory + " is not empty; a new portfolio needs an empty folder");
            return outcome;
        }
    } else if (!fs::create_directories(directory, error) || error) {
        outcome.Status =
            StepFailed(StepError::OpenFailed, "cannot create the folder " + directory + ": " +
                                                  (error ? error.message() : std::string("unknown")));
        return outcome;
    }
    // MASTER last: until it is there, the folder is no portfolio.
    std::vector<FileWrite> writes(3);
    writes[0] = {
        qfile::IndexFileName(qfile::SecurityIndex::Emaster), EmptyEmasterBytes(), true, std::nullopt, {}};
    writes[1] = {
        qfile::IndexFileName(qfile::SecurityIndex::Xmaster), EmptyXmasterBytes(), true, std::nullopt, {}};
    writes[2] = {
        qfile::IndexFileName(qfile::SecurityIndex::Master), EmptyMasterBytes(), true, std::nullopt, {}};
    return ApplyFileWrites(directory, writes, files);
}

}  // namespace editing
