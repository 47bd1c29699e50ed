#pragma once
// The schema's migrations of service/sql/<engine>/, built into the program in their order.
#include <string>
#include <vector>

namespace orlinda::service {

struct TMigration {
    int version = 0;
    std::string sql;
};

// engine: "sqlite" or "postgresql".
const std::vector<TMigration>& Migrations(const std::string& engine);

} // namespace orlinda::service
