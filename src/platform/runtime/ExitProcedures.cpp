#include "platform/runtime/ExitProcedures.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "platform/runtime/Error.h"
#include "platform/runtime/Text.h"

namespace rt {

namespace {

constexpr int kMaxRounds = 16;

struct Procedure {
  std::string key;
  std::function<void()> fn;
};

struct ProcedureList {
  std::vector<Procedure> pending;
  std::unordered_set<std::string> names;  // names of the pending procedures
};

ProcedureList& Exits() {
  static ProcedureList list;
  return list;
}

ProcedureList& Inits() {
  static ProcedureList list;
  return list;
}

std::unordered_set<std::string>& InitsDone() {
  static std::unordered_set<std::string> done;
  return done;
}

void RunGuarded(const std::function<void()>& fn) {
  if (!fn) return;
  // One failing procedure must not keep the others from running.
  try {
    fn();
  } catch (const BreakException&) {
  } catch (...) {
  }
}

}  // namespace

void RegisterExit(std::string_view name, std::function<void()> fn) {
  ProcedureList& list = Exits();
  std::string key = Upper(name);
  if (!list.names.insert(key).second) return;
  list.pending.push_back({std::move(key), std::move(fn)});
}

bool IsExitRegistered(std::string_view name) {
  return Exits().names.count(Upper(name)) != 0;
}

void RunExitProcedures() {
  ProcedureList& list = Exits();
  // Procedures may register others while they run; those run in a later round. The bound stops a
  // procedure that registers itself again every time it runs.
  for (int rounds = 0; rounds < kMaxRounds && !list.pending.empty(); ++rounds) {
    std::vector<Procedure> round = std::move(list.pending);
    list.pending.clear();
    for (Procedure& p : round) {
      list.names.erase(p.key);
      RunGuarded(p.fn);
    }
  }
}

void RegisterInit(std::string_view name, std::function<void()> fn) {
  ProcedureList& list = Inits();
  std::string key = Upper(name);
  if (InitsDone().count(key) || !list.names.insert(key).second) return;
  list.pending.push_back({std::move(key), std::move(fn)});
}

void RunInitProcedures() {
  ProcedureList& list = Inits();
  for (int rounds = 0; rounds < kMaxRounds && !list.pending.empty(); ++rounds) {
    std::vector<Procedure> round = std::move(list.pending);
    list.pending.clear();
    for (Procedure& p : round) {
      list.names.erase(p.key);
      InitsDone().insert(p.key);
      RunGuarded(p.fn);
    }
  }
}

}  // namespace rt
