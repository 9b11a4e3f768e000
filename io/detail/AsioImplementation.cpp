// Asio's own compiled part, built once here for every provider: orv_io
// defines BOOST_ASIO_SEPARATE_COMPILATION, so the files that include Asio
// compile only the templates they use, not its whole implementation.
#include <boost/asio/impl/src.hpp>
