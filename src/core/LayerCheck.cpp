// The program every layer_check_* target links around one whole layer library. It does nothing: it exists
// so that the linker must resolve every symbol of that layer from the layers it declares alone.
int main() {
    return 0;
}
