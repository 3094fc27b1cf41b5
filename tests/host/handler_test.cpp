// The page handler alone, with file sets other than the embedded one.
#include <gtest/gtest.h>

#include "page_server.hpp"

namespace lumo {
namespace {
Request get(std::string target) {
  Request req{http::verb::get, target, 11};
  return req;
}

TEST(PageHandler, MissingPageGivesPlainText500) {
  const FileSet empty = [](std::string_view) { return std::optional<std::string_view>{}; };
  const Response res = respond(get("/"), empty);
  EXPECT_EQ(res.result_int(), 500);
  EXPECT_EQ(std::string(res.body().data(), res.body().size()), "App file missing\n");
  EXPECT_EQ(res[http::field::content_type], "text/plain; charset=utf-8");
  EXPECT_EQ(res["X-Content-Type-Options"], "nosniff");
}

TEST(PageHandler, PageIsLookedUpAsIndexHtmlAndServedUnchanged) {
  std::string asked;
  const FileSet files = [&](std::string_view name) {
    asked = name;
    return std::optional<std::string_view>{"<p>page</p>"};
  };
  const Response res = respond(get("/?q=1"), files);
  EXPECT_EQ(asked, "index.html");
  EXPECT_EQ(res.result_int(), 200);
  EXPECT_EQ(std::string(res.body().data(), res.body().size()), "<p>page</p>");
  // A path that is not "/" never reads the file set.
  asked.clear();
  EXPECT_EQ(respond(get("/index.html"), files).result_int(), 404);
  EXPECT_TRUE(asked.empty());
}
}  // namespace
}  // namespace lumo
