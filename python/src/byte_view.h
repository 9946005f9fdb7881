// The bytes of a bytes-like argument (bytes, bytearray, memoryview, a numpy
// uint8 array), checked the same way by every call that takes bytes.
#ifndef BRENVO_PYTHON_BYTE_VIEW_H
#define BRENVO_PYTHON_BYTE_VIEW_H

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace brenvo_python {

// A bytes-like object's bytes, contiguous, held for as long as this lives.
// TypeError for what is not bytes (int8 and bool buffers included: other
// data that happens to be one byte), ValueError for more dimensions; `what`
// names the call in the messages ("decode needs bytes, not str").
class ByteView {
public:
    ByteView(const pybind11::object& obj, const char* what) {
        namespace py = pybind11;
        if (!PyObject_CheckBuffer(obj.ptr()))
            throw py::type_error(std::string(what) + " needs bytes, not " +
                                 std::string(py::str(py::type::of(obj).attr("__name__"))));
        info_ = py::reinterpret_borrow<py::buffer>(obj).request();
        if (info_.itemsize != 1)
            throw py::type_error(std::string(what) + " needs bytes, not a buffer of " + std::to_string(info_.itemsize) +
                                 "-byte items");
        // Unsigned bytes ('B', as bytes, bytearray and uint8 arrays give, or 'c').
        const std::string format = info_.format.substr(info_.format.find_first_not_of("@=<>!"));
        if (format != "B" && format != "c")
            throw py::type_error(std::string(what) + " needs bytes, not a buffer of items of format '" + info_.format +
                                 "'");
        if (info_.ndim != 1)
            throw py::value_error(std::string(what) + " needs a one-dimensional buffer of bytes, not " +
                                  std::to_string(info_.ndim) + " dimensions");
        if (info_.strides[0] == 1) {
            data_ = static_cast<const std::uint8_t*>(info_.ptr);
            size_ = static_cast<std::size_t>(info_.size);
        } else {
            copy_ = py::reinterpret_steal<py::bytes>(PyBytes_FromObject(obj.ptr()));
            if (!copy_) throw py::error_already_set();
            data_ = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(copy_.ptr()));
            size_ = static_cast<std::size_t>(PyBytes_GET_SIZE(copy_.ptr()));
        }
    }

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    pybind11::buffer_info info_;
    pybind11::object copy_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace brenvo_python

#endif
