#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/ChildProcess.h"

// The engine a session test drives: the built executable unless another program is named.
class EngineProcess : public platform::TChildProcess
{
public:
  explicit EngineProcess(std::vector<std::string> extraEnv = {}, const std::string& path = QUILL_ENGINE_PATH)
      : TChildProcess(std::move(extraEnv), path)
  {}
};
