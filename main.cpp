// The program's entry point stays thin: everything lives in the libraries.
int main()
{
    return 0;
}
