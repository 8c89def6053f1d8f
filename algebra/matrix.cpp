// "Matrix": sum and difference of integer matrices up to 20 by 20, product
// of matrices up to 5 by 5, all in wrapping 32-bit arithmetic. A product,
// made or refused, ends with a key wait.
#include "algebra/algebra.h"

#include "common/console.h"
#include "common/int32.h"
#include "common/keywait.h"

namespace {

constexpr int sumLimit = 20;
constexpr int productLimit = 5;

// Reads rows by columns ints row by row; a negative size reads nothing.
template <int N>
void readMatrix(int (&mat)[N][N], int rows, int columns)
{
    for (int r = 0; r < rows; ++r)
        for (int s = 0; s < columns; ++s)
            console::read(mat[r][s]);
}

// Both operands m by n; the result is written one row a line, every
// element followed by a tab.
void sumOrDifference(bool add)
{
    int m = 0, n = 0;
    console::askInline("Enter the number of rows and columns of matrix ", m, n);
    if (m > sumLimit || n > sumLimit) {
        console::text("Bad input");
        return;
    }
    int first[sumLimit][sumLimit] = {};
    int second[sumLimit][sumLimit] = {};
    int result[sumLimit][sumLimit] = {};
    console::line("Enter the elements of first matrix");
    readMatrix(first, m, n);
    console::line("Enter the elements of second matrix");
    readMatrix(second, m, n);
    for (int r = 0; r < m; ++r)
        for (int s = 0; s < n; ++s)
            result[r][s] = add ? wrapAdd(first[r][s], second[r][s]) : wrapSub(first[r][s], second[r][s]);
    console::line(add ? "Sum of entered matrices:-" : "Difference of entered matrices:-");
    for (int r = 0; r < m; ++r) {
        for (int s = 0; s < n; ++s) {
            console::number(result[r][s]);
            console::text('\t');
        }
        console::endline();
    }
}

// m by n times p by q, made only when n equals p; m and q are free.
void product()
{
    int m = 0, n = 0, p = 0, q = 0;
    console::askInline("Enter rows and columns of first matrix:", m, n);
    console::askInline("Enter rows and columns of second matrix:", p, q);
    if (m > productLimit || n > productLimit || p > productLimit || q > productLimit) {
        console::text("\nBad input");
    } else if (n == p) {
        int a[productLimit][productLimit] = {};
        int b[productLimit][productLimit] = {};
        int c[productLimit][productLimit] = {};
        console::text("\nEnter first matrix:\n");
        readMatrix(a, m, n);
        console::text("\nEnter second matrix:\n");
        readMatrix(b, p, q);
        console::text("\nThe new matrix is:\n");
        for (int i = 0; i < m; ++i) {
            for (int j = 0; j < q; ++j) {
                c[i][j] = 0;
                for (int k = 0; k < n; ++k)
                    c[i][j] = wrapAdd(c[i][j], wrapMul(a[i][k], b[k][j]));
                console::number(c[i][j]);
                console::text(" ");
            }
            console::text("\n");
        }
    } else {
        console::text("\nSorry!!!! Matrix multiplication can't be done");
    }
    console::waitKey();
}

} // namespace

void matrixfn()
{
    int choice = console::ask<int>("Give choice 1.Addition 2.Subtraction 3.Multiplication");
    if (choice == 1 || choice == 2)
        sumOrDifference(choice == 1);
    else if (choice == 3)
        product();
}
