#pragma once
// The account service's HTTP routes (Accounts.h says what each answers):
//
//   POST /ucenter/user/login_with_visitor, /login_with_username, /register_with_username   JSON
//   GET  /ucenter/user/reset_password.html, POST the same (its form)                        pages
//   GET  /ucenter/user/license.html
//   GET  /user/my.html?data=...
//
// Bodies above 16 KiB get HTTP 413; a body that is not a URL-encoded form gets code 2. Pages carry a
// strict Content-Security-Policy, no referrer (the user page's address holds a token) and no caching.
// Nothing of a request but its outcome is logged: never its fields, never the user page's address.

namespace httplib {
class Server;
}

namespace server {

class AccountService;
class Log;

void AddAccountRoutes(httplib::Server& http, AccountService& accounts, Log& log);

}  // namespace server
