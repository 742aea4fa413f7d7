#pragma once
// SqliteRepository::Write, for the files that implement the repository's parts
// (SqliteRepository.cpp, SqliteAccounts.cpp). Include it only there.

#include <optional>
#include <type_traits>
#include <utility>

#include "server/store/SqliteRepository.h"

namespace server::store {

template <class Work>
auto SqliteRepository::Write(Durability durability, Work&& work) {
  using Result = decltype(work(writer_));
  WriteJob job;
  job.durability = durability;
  if constexpr (std::is_void_v<Result>) {
    job.run = [&](Database& db) { work(db); };
    Submit(job);
  } else {
    std::optional<Result> result;
    job.run = [&](Database& db) { result.emplace(work(db)); };
    Submit(job);
    return std::move(*result);
  }
}

}  // namespace server::store
