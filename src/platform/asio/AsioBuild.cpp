// The one translation unit that compiles Asio, Asio's TLS and Beast; every other file includes
// their headers only (BOOST_*_SEPARATE_COMPILATION), which keeps the build lean.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
