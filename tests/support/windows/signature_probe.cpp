// A small Windows program the tests sign with a certificate made for the test
// (scripts/sign-test-copies.sh), so WinVerifyTrust is asked about signed, unsigned and
// changed copies of one file.
int main() { return 0; }
