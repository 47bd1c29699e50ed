#pragma once
// The schema's migrations of service/sql/, built into the program in their order.
#include <string>
#include <vector>

namespace orlinda::service {

struct TMigration {
    int version = 0;
    std::string sql;
};

const std::vector<TMigration>& Migrations();

} // namespace orlinda::service
