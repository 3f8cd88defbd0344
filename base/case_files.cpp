#include "base/case_files.h"

#include <unistd.h>

#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace korvane {

CaseFileReader::CaseFileReader(const CaseFolder& folder, std::string_view name, Console* console)
    : file_(std::fopen(folder.Resolve(name).c_str(), "r")) {
  if (file_ == nullptr && console != nullptr) {
    console->Print("\nError opening %s", std::string(name).c_str());
  }
}

CaseFileReader::~CaseFileReader() {
  if (file_ != nullptr) std::fclose(file_);
}

std::filesystem::path TemporaryCaseFileName(const std::filesystem::path& target) {
  // Process and thread make the name unique among the writers that can be
  // at work at the same time.
  const size_t thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
  std::string name = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                     "-" + std::to_string(thread);
  return target.parent_path() / name;
}

CaseFileWriter::CaseFileWriter(std::filesystem::path target)
    : target_(std::move(target)), temporary_(TemporaryCaseFileName(target_)) {
  // A folder of that name could never be replaced by the file: the file
  // cannot be created, as opening it directly would have found.
  std::error_code ec;
  if (std::filesystem::is_directory(target_, ec)) return;
  file_ = std::fopen(temporary_.c_str(), "w");
}

CaseFileWriter::CaseFileWriter(const CaseFolder& folder, std::string_view name, Console* console)
    : CaseFileWriter(folder.Resolve(name)) {
  name_ = name;
  console_ = console;
  if (file_ == nullptr && console_ != nullptr) console_->Print("\nError opening %s", name_.c_str());
}

CaseFileWriter::~CaseFileWriter() { Discard(); }

void CaseFileWriter::Discard() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  std::error_code ec;
  std::filesystem::remove(temporary_, ec);
}

bool CaseFileWriter::Commit() {
  if (file_ == nullptr) return false;
  bool written = std::ferror(file_) == 0;
  written = std::fflush(file_) == 0 && written;
  written = std::fclose(file_) == 0 && written;
  file_ = nullptr;
  std::error_code ec;
  if (written) std::filesystem::rename(temporary_, target_, ec);
  if (!written || ec) {
    std::filesystem::remove(temporary_, ec);
    return false;
  }
  return true;
}

bool CaseFileWriter::Finish() {
  if (file_ == nullptr) return false;
  if (Commit()) return true;
  if (console_ != nullptr) console_->Print("\nError writing %s", name_.c_str());
  return false;
}

int ReplaceCaseFile(const CaseFolder& folder, std::string_view name, std::string_view content,
                    Console& console) {
  CaseFileWriter writer(folder.Resolve(name));
  bool written = static_cast<bool>(writer);
  if (written) written = std::fwrite(content.data(), 1, content.size(), writer.get()) == content.size();
  if (!written || !writer.Commit()) {
    console.Print("\nError opening %s", std::string(name).c_str());
    return 0;
  }
  return 1;
}

bool StaysInCaseFolder(std::string_view name) {
  const std::filesystem::path path{std::string(name)};
  if (path.empty() || path.has_root_path()) return false;
  for (const auto& part : path) {
    if (part == "..") return false;
  }
  return true;
}

}  // namespace korvane
